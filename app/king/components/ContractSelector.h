// Lets the player choose the next game's contract (four trump buttons, one per suit, and six
// negative ones) and, while the game runs, shows the chosen contract as a badge on the table.
// A choice goes out as "TRUMP_SELECTED" or "CONTRACT_SELECTED"; the server decides what counts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/BaseButton.h"
#include "components/BaseComponent.h"

class KingModel;

class ContractSelector : public BaseComponent {
public:
    static constexpr double FADE = 0.5;
    static constexpr double BADGE_MOVE = 0.8;
    static constexpr double BADGE_SCALE = 0.75;
    static constexpr double BADGE_X = 14;  // percent of the layout rectangle
    static constexpr double BADGE_Y = 5;
    static constexpr double DISABLED_ALPHA = 0.25;
    static constexpr std::uint32_t LABEL_COLOUR = 0xFFDC4C;
    // How often a choice that waits for the deal looks again, seconds.
    static constexpr double DEAL_POLL = 0.1;

    struct Entry {
        BaseButtonPtr button;
        display::Point origin;
        // 0 for trump, else the negative contract's id.
        std::int32_t contract = 0;
        std::string suit;
    };

    // `layoutRect`: the table picture's size in stage units.
    explicit ContractSelector(display::Rectangle layoutRect);
    ~ContractSelector() override;

    // Builds the ten buttons and hides the selector at once.
    void create() override;
    void bindTo(const std::shared_ptr<KingModel>& model);
    // While `dealing` says so (the own hand's cards are still flying in), the choice of a
    // contract waits, so that it does not cover the deal; it shows as soon as the hand is in.
    void waitForDeal(std::function<bool()> dealing) { dealing_ = std::move(dealing); }

    const std::vector<Entry>& buttons() const { return _buttons; }
    // The trump button of a suit, or the negative button of a contract id; null for neither.
    const Entry* trumpButton(std::string_view suit) const;
    const Entry* negativeButton(std::int32_t id) const;
    const std::optional<std::string>& prevState() const { return _prevState; }

    static std::string trumpName(std::string_view suit) { return "trump_" + std::string(suit); }
    static std::string contractName(std::int32_t id) { return "contract_" + std::to_string(id); }

    void destroy() override;

private:
    void onModelUpdate(di::Event& e);
    void onTriggered(const Entry& entry);
    void showChoice();
    void showBadge();

    std::shared_ptr<KingModel> model_;
    std::vector<Entry> _buttons;
    std::optional<std::string> _prevState;
    std::function<bool()> dealing_;
    tween::TweenPtr dealWait_;
};
