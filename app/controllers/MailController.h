// Sends the mail commands to the server, opens the mail window when the player asks for the
// mail, and sends the friend invitation a profile asks for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controllers/BaseController.h"

class MailModel;
class MailWindow;
class AppModel;
namespace net {
class ServerClient;
class ServerObject;
}  // namespace net
namespace di {
class Event;
}

class MailController : public BaseController {
public:
    ~MailController() override;
    void inject(di::Injector& in) override;
    void postConstruct() override;

    std::shared_ptr<MailModel> mailModel;
    std::shared_ptr<AppModel> appModel;
    std::shared_ptr<net::ServerClient> server;

    const std::shared_ptr<MailWindow>& mailWindow() const { return mailWindow_; }
    int pendingClaims() const { return pendingClaims_; }

protected:
    // Zone-level request; tests record it.
    virtual void sendZone(const std::string& command, const net::ServerObject& params);
    // The window the reply opens; tests may make none.
    virtual std::shared_ptr<MailWindow> makeMailWindow();

private:
    void onShowMailReq(di::Event& e);
    void onLoadMail(const net::ServerObject& reply);
    void onSendFriendInvitation(di::Event& e);
    void onFriendInviteResponse(di::Event& e);
    void onDeleteMessage(di::Event& e);
    void onClaimGiftItem(di::Event& e);
    void onClaimReply(const net::ServerObject& reply);

    bool mailAsked_ = false;
    // Claims sent and not yet answered: each reply pays its own claim.
    int pendingClaims_ = 0;
    std::shared_ptr<MailWindow> mailWindow_;
};
