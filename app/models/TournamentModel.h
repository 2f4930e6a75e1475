// The tournament as the server last sent it: its tier, phase and the seconds left in the phase,
// the sign-up, fee, prize pool and standings. It reloads when the phase's time runs out, signs
// the player up, and pays out the rewards the server reports, each once.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "models/BaseGameModel.h"
#include "models/TournamentRankInfo.h"

class Countdown;
class TimerController;
class AnalyticsController;
namespace net {
class ServerObject;
class ExtensionResponseEvent;
}  // namespace net

class TournamentModel : public BaseGameModel {
public:
    TournamentModel();
    ~TournamentModel() override;

    void inject(di::Injector& in) override;
    void postConstruct() override;

    // `obj` holds the tournament object under "tournament" (a login reply or a tournament reply).
    void update(const net::ServerObject& obj);
    bool playerHasEntryFee() const;
    // Sends "LOAD_TOURNAMENT_INFO"; `then` runs once the reply has been applied. However many
    // ask before it comes, one reply is applied once and answers every one of them.
    void reload(std::function<void()> then = {});

    std::int32_t tier = -1;  // no tournament known before the first update
    std::int32_t phase = 0;
    std::shared_ptr<Countdown> phaseCountdown;
    bool signedUp = false;
    std::int32_t prizePool = 0;
    std::int32_t fee = 0;
    std::vector<TournamentRankInfo> rankings;

    std::shared_ptr<TimerController> timer;
    std::shared_ptr<AnalyticsController> analytics;

private:
    void onLoadTournament();
    void onSignUpRequest();
    void onClaimReward();
    void checkMissedReward();
    void onTick();
    void onReply(net::ExtensionResponseEvent& e);
    void listen();
    void showReward(std::int32_t money);

    std::int32_t pendingReward_ = 0;
    bool checkSubscribed_ = false;
    bool listening_ = false;
    bool awaitingInfo_ = false;
    bool awaitingSignUp_ = false;
    std::vector<std::function<void()>> infoWaiters_;
};
