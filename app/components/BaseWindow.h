// Base of every window: the content is laid out row by row in a centred column, a nine-slice
// background is sized around it, then headers, buttons and pictures are placed against the
// background. The window fades in when built and fades out when closed; the game controller's
// window stack shows it and takes it away.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "components/BaseComponent.h"
#include "display/Image.h"
#include "display/SliceImage.h"
#include "ui/LayoutGroup.h"

class BaseGameController;
class AdvertiseController;
class BaseButton;

class BaseWindow : public BaseComponent {
public:
    static constexpr double TF_ICON_WIDTH = 14;
    static constexpr double TF_ICON_HEIGHT = 3;
    static constexpr double ICON_HEIGHT = 5;
    static constexpr const char* BLACK_BG_TEX = "winBgBlackTrans";
    static constexpr const char* CLOSE_PRESSED = "CLOSE_PRESSED";
    static constexpr const char* CLOSING_STARTED = "CLOSING_STARTED";
    static constexpr const char* FADEOUT_COMPLETE = "FADEOUT_COMPLETE";

    static constexpr double FADE_OUT_DELAY = 0.1;
    static constexpr float SHADE_ALPHA = 0.8f;
    // A window shrunk to fit the screen keeps this far from its edges (percent of its height).
    static constexpr double FIT_MARGIN = 1;

    explicit BaseWindow(std::optional<display::Rectangle> layoutRect = std::nullopt, bool modal = true);

    void inject(di::Injector& in) override;

    // Shade, background and column; draw(); sizing and fade-in; drawAfterSizing().
    void create() override;
    // Stops taking touches, raises "CLOSING_STARTED", fades out after 0.1 s over 0.25 s, then
    // raises "FADEOUT_COMPLETE" (bubbling) and asks the game controller to hide the window. A
    // window that is already closing ignores it.
    virtual void close();
    bool closeStarted() const { return closeStarted_; }

    bool modal() const { return modal_; }

    // Text width, percent of the screen (public: openers adjust it).
    double TF_WIDTH = 35;
    // The window's place in the stack; higher stays above lower.
    int priority = 0;
    // Set by the window stack when the window starts closing.
    bool isClosing = false;

    std::shared_ptr<BaseGameController> gameController;
    std::shared_ptr<AdvertiseController> advertiseController;

    const std::shared_ptr<display::NineSliceImage>& winBackground() const { return _winBackground; }
    const std::shared_ptr<ui::LayoutGroup>& container() const { return _container; }
    const std::shared_ptr<display::Image>& moneyIcon() const { return _moneyIcon; }

protected:
    // Fill the column (draw) and add what stands against the sized background (drawAfterSizing).
    virtual void draw() {}
    virtual void drawAfterSizing() {}

    // ---- rows
    std::shared_ptr<display::Sprite> startRow();
    void addElement(const display::DisplayObjectPtr& element, bool autoX = true, double stepX = -1);
    void endRow();
    std::shared_ptr<display::DisplayObject> addSpacer(double width, double height);
    // A button BUT_WIDTH x BUT_HEIGHT that closes the window.
    std::shared_ptr<BaseButton> addButton(const std::string& butText,
                                          const std::string& butTexture = "greenBut");
    void addHorizontalSeparator(double width = 40, double spacerAboveHeight = 4,
                                double spacerBelowHeight = 4);
    // The coin picture and the amount, plainly in decimal, the coin ending on the centre line.
    void addMoneyRewardRow(std::int64_t money);
    // A row with the advert button when an advert for coins is ready; empty otherwise.
    void addAdvertisingButton();

    // ---- against the sized background
    std::shared_ptr<display::Image> drawHeader(const std::string& texId, double height, double x = 50,
                                               double y = 0,
                                               const std::optional<std::string>& labelText = std::nullopt,
                                               const display::Rectangle* labelRect = nullptr);
    // The banner header's middle sits this far (percent of the background's height) above the
    // background's top edge.
    static constexpr double BANNER_LIFT = 2;
    std::shared_ptr<display::Image> drawBannerHeader(const std::string& labelText,
                                                     display::Rectangle headerRect = {0, 0, 80, 20},
                                                     std::uint32_t color = 0xFFFFFF);
    std::shared_ptr<BaseButton> drawCloseBut();
    std::shared_ptr<display::Image> drawMoneyPile(double height = 30);

    // For windows that paid coins when they opened: once, as they close, the coins fly from the
    // coin picture to the lobby's counter and the player record is news ("USER_UPDATED").
    void announceCoinsOnClose();

    // The background's bounds in the window's space.
    display::Rectangle backgroundBounds() const;
    // Counts `obj`, where it stands now, in what must fit the screen: for what is placed after
    // sizing and then animated in from elsewhere (the animation's start does not count).
    void reserveOnScreen(const display::DisplayObject& obj);

    double TF_HEIGHT = 20;
    double TF_SIZE = 4;
    double BUT_WIDTH = 18;
    double BUT_HEIGHT = 9;
    double AUTO_STEP_X = 2;
    double H_MARGIN = 6;
    double V_MARGIN = 3.4;

    std::string _winBgTexId = BLACK_BG_TEX;
    std::shared_ptr<display::NineSliceImage> _winBackground;
    std::shared_ptr<ui::LayoutGroup> _container;
    std::shared_ptr<display::Sprite> _currentRow;
    std::shared_ptr<display::Image> _moneyIcon;

private:
    void sizeBackground();
    void encloseLateContent();
    void fitOnScreen();
    void onFadeOutComplete();

    bool modal_;
    bool closeStarted_ = false;
    bool coinsAnnounced_ = false;
    bool sized_ = false;
    std::optional<display::Rectangle> reserved_;
};

using BaseWindowPtr = std::shared_ptr<BaseWindow>;
