// Every window of the app and the three mini-games, over the lobby of the whole app, at 16:9 and
// on a 19.5:9 phone in Turkish, English and Arabic: each is written to <build>/screens/ and
// checked for what players met: a window (its banner, buttons and pictures) reaching past the
// screen's edges, a text longer than its box, a text under a button, a character drawn as the
// missing-glyph box, a part of the slot cabinet past its edge or its frame, a wheel symbol on its
// sector's digits.
#include <gtest/gtest.h>

#include <functional>

#include "ScreenApp.h"
#include "components/AlertWindow.h"
#include "components/ChallengeWin.h"
#include "components/DeedsWindow.h"
#include "components/FbLinkRewardWindow.h"
#include "components/FbPromptWindow.h"
#include "components/FriendSelectWin.h"
#include "components/GiveUpWin.h"
#include "components/ItemWindow.h"
#include "components/LevelUpWin.h"
#include "components/MailWindow.h"
#include "components/MiniGameConfirmWin.h"
#include "components/MoneyWin.h"
#include "components/ProfileWin.h"
#include "components/PurchaseWin.h"
#include "components/RankingWindow.h"
#include "components/SendGiftWin.h"
#include "components/TournamentRewardWin.h"
#include "components/TournamentRulesWin.h"
#include "components/TournamentWin.h"
#include "constants/C_CommType.h"
#include "controllers/LocaleController.h"
#include "controllers/PurchaseController.h"
#include "display/Image.h"
#include "display/Stage.h"
#include "events/AppEvent.h"
#include "minigames/ScratchGameView.h"
#include "minigames/SlotGameView.h"
#include "minigames/WheelGameView.h"
#include "models/AppModel.h"
#include "models/Countdown.h"
#include "models/Deed.h"
#include "models/MailModel.h"
#include "models/RankItem.h"
#include "models/ShortPlayer.h"
#include "models/TournamentModel.h"
#include "net/ServerObject.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/List.h"

namespace screentest {
namespace {

using display::DisplayObject;
using display::Rectangle;

// Visits the parent before its children, and descends only where an object is a `Sprite`. Hidden
// objects are handed to `fn` too, so callers that want only what the player sees test `shown()`
// themselves.
void walk(const DisplayObject& obj, const std::function<void(const DisplayObject&)>& fn) {
    fn(obj);
    if (auto* s = dynamic_cast<const display::Sprite*>(&obj))
        for (const auto& c : s->children()) walk(*c, fn);
}

// One hidden parent hides the whole branch, so the loop climbs to the root. Alpha is judged object
// by object, not multiplied: a child at 0.05 in a parent at 0.05 still counts as shown.
bool shown(const DisplayObject& obj) {
    for (const DisplayObject* o = &obj; o; o = o->parent())
        if (!o->visible() || o->alpha() < 0.01f) return false;
    // An object that was taken off the stage, or never put on it, is not shown even if its own
    // flags say visible.
    return obj.stage() != nullptr;
}

// `slack` widens `outer` on all four sides: with the default of 1, an edge at -0.8 passes against
// a screen that starts at 0. Pass 0 for an exact comparison.
bool inside(const Rectangle& inner, const Rectangle& outer, float slack = 1) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

// Strict comparisons: boxes that only share an edge, such as 0 to 10 and 10 to 20, do not overlap.
// A box of zero width strictly inside another does count as overlapping, so empty boxes have to be
// dropped before the call.
bool overlap(const Rectangle& a, const Rectangle& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// An object counts as within itself, since the climb starts at `obj`. The text check uses this to
// leave out a button's own caption.
bool within(const DisplayObject& obj, const DisplayObject& ancestor) {
    for (const DisplayObject* o = &obj; o; o = o->parent())
        if (o == &ancestor) return true;
    return false;
}

// Children indices from the stage down: a later path draws over an earlier one.
std::vector<int> drawPath(const DisplayObject& obj) {
    std::vector<int> path;
    // The climb goes upwards, so each index is put in front. The root has no parent and adds
    // nothing. Vectors compare element by element and a prefix sorts first: a parent at {0, 2}
    // comes before its child at {0, 2, 1}, and both before a sibling branch at {0, 3}. Comparing
    // paths makes sense only for objects under the same root.
    for (const DisplayObject* o = &obj; o->parent(); o = o->parent())
        path.insert(path.begin(), o->parent()->getChildIndex(o));
    return path;
}

// Where an image's picture has pixels, in `space`: a packed atlas keeps only the drawn part of a
// picture and places it in the picture's untrimmed frame.
Rectangle drawnBox(const display::Image& img, const DisplayObject* space) {
    const auto& tex = img.texture();
    // The whole content box is the answer for a picture without a texture or without a frame,
    // where nothing was trimmed.
    Rectangle local = img.contentRect();
    if (tex && tex->frame() && tex->width() > 0 && tex->height() > 0) {
        // The texture's sizes are scaled to the size at which the image is shown. The frame's
        // offset is negative where the trimmed part starts inside the picture, hence the minus
        // signs: a texture 100 wide with frame x -10 and a region 80 wide, shown 200 wide, gives
        // kx 2 and pixels from 20 to 180.
        const float kx = local.width / tex->width(), ky = local.height / tex->height();
        local = {-tex->frame()->x * kx, -tex->frame()->y * ky, tex->regionWidth() * kx,
                 tex->regionHeight() * ky};
    }
    return img.getTransformationMatrix(space).transformRect(local);
}

// A missing name and an object of another type both end in the exception, as the cast of either
// gives null. An `ASSERT_` macro can't be used here: it returns without a value, and this function
// returns a reference. GoogleTest reports the exception as a failure of the running test.
const display::Image& imageNamed(DisplayObject& root, const std::string& name) {
    auto* img = dynamic_cast<const display::Image*>(root.findByName(name));
    if (!img) throw std::runtime_error("no picture " + name);
    return *img;
}

// A list shows only what lies in its box.
Rectangle clippedByLists(const DisplayObject& obj, Rectangle r) {
    // Starts at the parent and goes on to the root, so that a list inside another list narrows the
    // box twice.
    for (const DisplayObject* o = obj.parent(); o; o = o->parent()) {
        if (!dynamic_cast<const ui::List*>(o)) continue;
        const Rectangle box = o->getBounds(nullptr);
        const float l = std::max(r.x, box.x), t = std::max(r.y, box.y);
        const float rr = std::min(r.x + r.width, box.x + box.width),
                    b = std::min(r.y + r.height, box.y + box.height);
        // A box wholly outside the list gets size zero instead of a negative one: text from y 320
        // to 340 in a list that ends at 300 has t 320 and b 300, so its height becomes 0. Callers
        // take an empty box as text the player can't see.
        r = {l, t, std::max(0.0f, rr - l), std::max(0.0f, b - t)};
    }
    return r;
}

// Where a label's text is drawn, in stage coordinates.
Rectangle textOnStage(const ui::Label& label) {
    const Rectangle t = label.textBounds();
    const auto a = label.localToGlobal({t.x, t.y});
    const auto b = label.localToGlobal({t.x + t.width, t.y + t.height});
    // If a parent mirrors the label, the two corners change places; the minimum and the absolute
    // difference keep the origin at the top left and the size positive.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// A player other than the local one, with figures wide enough to strain the labels. The caller
// chooses the name and the number of deeds.
std::shared_ptr<ShortPlayer> stranger(const char* fbName, int deeds) {
    auto p = std::make_shared<ShortPlayer>();
    net::ServerUser user;
    user.id = 4242;
    user.name = "Guest4242";
    p->user = user;
    p->money = 1'234'567;
    p->level = 27;
    p->experience = 150;
    p->currLvlXp = 100;
    p->nextLvlXp = 200;
    p->fbName = fbName;
    p->userDbId = 77;
    // Set even when `deeds` is 0, so the field holds an empty list, and the loop below can push
    // through it.
    p->deeds = std::vector<Deed>{};
    for (int i = 0; i < deeds; ++i) {
        Deed d;
        d.deedId = i;
        d.type = i;
        d.goal = 10;
        d.progress = i;
        // Completion alternates by index and does not follow the progress: nine deeds give five
        // complete ones (0, 2, 4, 6, 8) and four open ones, so one list mixes both states.
        d.complete = i % 2 == 0;
        p->deeds->push_back(d);
    }
    return p;
}

// `what` names both the PNG and the failure trace, so it must be unique and fit for a file name.
// `make` is a function, not a ready window, because the window may be built only after `prepare()`
// has filled the models of the app under test.
struct WindowCase {
    const char* what;
    std::function<std::shared_ptr<BaseWindow>(ScreenApp&)> make;
};

// Built once and shared by all parameter sets. The lambdas therefore capture nothing and take the
// app as an argument; a captured app would tie later runs to the first shape and language.
const std::vector<WindowCase>& windows() {
    static const std::vector<WindowCase> all{
        {"w-alert", [](ScreenApp&) { return std::make_shared<AlertWindow>("T_PurchaseValidationFail"); }},
        {"w-fbprompt", [](ScreenApp&) { return std::make_shared<FbPromptWindow>(); }},
        {"w-fblinkreward", [](ScreenApp&) { return std::make_shared<FbLinkRewardWindow>(25000); }},
        {"w-levelup", [](ScreenApp&) { return std::make_shared<LevelUpWin>(); }},
        {"w-giveup", [](ScreenApp&) { return std::make_shared<GiveUpWin>(250000); }},
        {"w-minigameconfirm", [](ScreenApp&) { return std::make_shared<MiniGameConfirmWin>(2500); }},
        {"w-money",
         [](ScreenApp& a) {
             return std::make_shared<MoneyWin>(1'800'000, a.locale->getTranslation("T_PurchaseSuccess"), true,
                                               true);
         }},
        {"w-coins", [](ScreenApp&) { return std::make_shared<PurchaseWin>(); }},
        {"w-items", [](ScreenApp&) { return std::make_shared<ItemWindow>(); }},
        {"w-invite", [](ScreenApp&) { return std::make_shared<FriendSelectWin>(); }},
        {"w-challenge",
         [](ScreenApp& a) {
             return std::make_shared<ChallengeWin>(a.model->localPlayer, stranger("Muhammed Yıldırımoğlu", 0),
                                                   11, "", true);
         }},
        {"w-challenge-out",
         [](ScreenApp& a) {
             return std::make_shared<ChallengeWin>(a.model->localPlayer, stranger("Ayşe Nur Yılmaz", 0), 0,
                                                   "CHALLENGE_TIER_SELECTED", false);
         }},
        {"w-profile-own",
         [](ScreenApp& a) { return std::make_shared<ProfileWin>(a.model->localPlayer, false, true); }},
        {"w-profile",
         [](ScreenApp&) { return std::make_shared<ProfileWin>(stranger("Mehmet Öztürk", 9), false, true); }},
        {"w-sendgift", [](ScreenApp&) { return std::make_shared<SendGiftWin>(stranger("John Smith", 0)); }},
        {"w-mail", [](ScreenApp&) { return std::make_shared<MailWindow>(); }},
        {"w-deeds",
         [](ScreenApp&) {
             auto deeds = std::make_shared<ui::ListCollection>();
             // The rows mix the states a deed can show: complete and claimed, complete but
             // unclaimed, and unfinished, one of them with five and six digit figures (40000 of
             // 125000).
             const struct {
                 int id, progress, goal;
                 bool complete, claimed;
             } rows[] = {{0, 1, 1, true, true},
                         {3, 7, 10, false, false},
                         {8, 1, 1, true, false},
                         {13, 40000, 125000, false, false},
                         {18, 0, 1, false, false}};
             for (const auto& r : rows) {
                 auto d = std::make_shared<Deed>();
                 d->deedId = r.id;
                 d->progress = r.progress;
                 d->goal = r.goal;
                 d->complete = r.complete;
                 d->rewardClaimed = r.claimed;
                 // The gift grows with the id, from 500 for id 0 to 9500 for id 18, so the amounts
                 // differ in width.
                 d->gift = 500 * (r.id + 1);
                 deeds->addItem(d);
             }
             return std::make_shared<DeedsWindow>(deeds);
         }},
        {"w-rankings",
         [](ScreenApp&) {
             // Opened without rows; the test recognises this window by its type and fills it after
             // opening.
             auto win = std::make_shared<RankingWindow>("money");
             return win;
         }},
        {"w-tournament-rules", [](ScreenApp&) { return std::make_shared<TournamentRulesWin>(); }},
        {"w-tournament-reward", [](ScreenApp&) { return std::make_shared<TournamentRewardWin>(180000); }},
        {"w-tournament", [](ScreenApp&) { return std::make_shared<TournamentWin>(); }},
    };
    return all;
}

// Runs six times: shapes 0 and 2, each with languages 0, 1 and 2, as `Range(0, 3)` leaves out its
// end. The parameters are indices into `kShapes` and `kLanguages`.
class WindowScreens : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    ScreenApp& a() { return app(kShapes[std::get<0>(GetParam())], std::get<1>(GetParam())); }

    // The lobby with what the windows show: prices in the player's currency, a mail of each kind,
    // rankings and a tournament with standings.
    void prepare() {
        // The lobby comes first: the lines below write into the local player and the models of a
        // started app.
        a().startInLobby();
        a().advance(1);
        auto shop = a().container->get<PurchaseController>("purchaseController");
        for (const auto& [id, p] : shop->packages()) {
            p->loaded = true;
            // The lira sign is part of the test: `expectTextsRead` fails if the label's font has
            // no glyph for it. Packages with a quantity above one get the longer price.
            p->localizedPrice = p->qty > 1 ? "\u20BA1.299,99" : "\u20BA29,99";
        }
        shop->setCoinBonus({{20, 3}, {50, 6}});
        a().model->localPlayer->fbName = "Ayşe Yılmaz";
        a().model->localPlayer->level = 12;
        a().model->localPlayer->levelUpReward = 15000;

        // The mails go in as a server object, so `MailModel` parses them itself instead of being
        // filled by hand.
        net::ServerArray box;
        const struct {
            int type;
            const char* data;
            const char* fbName;
        } messages[] = {
            {10,
             R"({"translateId":"T_FriendInviteAccept","translateParams":[{"type":"string","value":"King"}]})",
             nullptr},
            {120, "{}", "Ayşe Yılmaz"},
            {121, "{}", "Muhammed Abdurrahman Yıldırımoğlu"},
            {122, "{}", "محمد علي"},
            {130, R"({"giftId":7})", "John Smith"}};
        int id = 0;
        for (const auto& m : messages) {
            net::ServerObject o;
            // Ids count from 1 and the senders follow them, 41 to 45, so no two mails share
            // either.
            o.putInt("messageId", ++id);
            o.putInt("type", m.type);
            o.putInt("timeSent", 1'767'225'600);
            o.putInt("senderId", 40 + id);
            // A mail without a name leaves the key out altogether instead of sending an empty
            // text.
            if (m.fbName) o.putUtfString("fbName", m.fbName);
            o.putUtfString("data", m.data);
            box.addObject(std::move(o));
        }
        net::ServerObject reply;
        reply.putArray("messages", std::move(box));
        a().container->get<MailModel>()->initFromObject(reply);

        auto& t = *a().container->get<TournamentModel>();
        t.tier = 11;
        t.fee = 500000;
        t.prizePool = 9'876'000;
        t.phase = 1;
        t.signedUp = true;
        // The model belongs to the app's container and can outlive one test, so the standings are
        // emptied first; otherwise each call would add four more rows.
        t.rankings.clear();
        const char* names[] = {"Ayşe Nur Yılmaz", "John Smith", "Guest1042", "محمد عبدالرحمن"};
        // Ranks 1 to 4 with falling values 12, 9, 6 and 3, in the order a sorted table would have.
        for (int i = 0; i < 4; ++i) t.rankings.push_back({i + 1, names[i], 12 - 3 * i});
        // 3725 seconds are 1 hour, 2 minutes and 5 seconds, so no unit of the countdown is zero.
        t.phaseCountdown->setSecondsRemaining(3725);

        // Anything already open would stand in the pictures and over the windows under test. The
        // second that follows lets the closing finish.
        for (const auto& w : a().game->windows()) w->close();
        a().advance(1);
    }

    // Every shown label of `root`: its text within its box (one line within its width, wrapped
    // lines within its height), no button drawn over it, and no missing-glyph box.
    void expectTextsRead(const DisplayObject& root, const std::string& where) {
        // Buttons are collected in a pass of their own, because one that covers a label is drawn
        // later and may be visited after it.
        std::vector<const DisplayObject*> buttons;
        walk(root, [&](const DisplayObject& o) {
            if (dynamic_cast<const ui::Button*>(&o) && shown(o)) buttons.push_back(&o);
        });
        walk(root, [&](const DisplayObject& o) {
            auto* label = dynamic_cast<const ui::Label*>(&o);
            if (!label || label->text().empty() || !shown(*label)) return;
            const std::string what = where + ": \"" + label->text() + "\" (" + label->name() + ")";
            if (label->wordWrap()) {
                EXPECT_LE(label->textHeight(), label->boxHeight() + 1)
                    << what << " takes " << label->textHeight() << " of " << label->boxHeight();
            } else {
                EXPECT_LE(label->textWidth(), label->boxWidth() + 1)
                    << what << " takes " << label->textWidth() << " of " << label->boxWidth();
            }
            // Matters most for the Arabic and Turkish names, which appear in every language's run
            // and not only in their own.
            EXPECT_EQ(label->missingGlyphs(), 0) << what << " shows missing-glyph boxes";
            // The text's own box is compared, not the label's, so a short text in a wide box may
            // have a button over the empty part.
            const Rectangle text = clippedByLists(*label, textOnStage(*label));
            // A list row scrolled out of sight can't be covered by a button. The size and glyph
            // checks above have still been applied to it.
            if (text.width <= 0 || text.height <= 0) return;
            for (const DisplayObject* b : buttons) {
                // Skips the button whose caption this is, and buttons drawn before the label,
                // which lie behind it and hide nothing.
                if (within(*label, *b) || drawPath(*b) < drawPath(*label)) continue;
                EXPECT_FALSE(overlap(text, b->getBounds(nullptr))) << what << " lies under " << b->name();
            }
        });
    }

    // The slot machine's parts stand inside its cabinet, and the cabinet whole inside the screen's
    // frame: no outline cut off at the edge of its picture or of the frame.
    void expectCabinetWhole(DisplayObject& view) {
        // The screen clips its drawing to the frame it is shown in.
        auto* screen = dynamic_cast<display::Sprite*>(&view);
        ASSERT_TRUE(screen && screen->clipRect());
        // The clip rectangle is in the view's own coordinates and has to be moved into the space
        // of the boxes it is compared with.
        const Rectangle frame = view.getTransformationMatrix(nullptr).transformRect(*screen->clipRect());
        const auto& back = imageNamed(view, "slotMachineBack");
        const Rectangle cabinet = drawnBox(back, nullptr);
        for (const char* part : {"slotMachineBack", "slotMachineFront"}) {
            // A drawing that reaches the edge of its picture was cut there.
            const auto& img = imageNamed(view, part);
            // Measured in the image's own space, with a border of 1 and no slack: in a picture 400
            // wide, the pixels must lie between 1 and 399. A picture without a trimmed frame fills
            // its whole box and fails, so the check depends on the art keeping an empty margin.
            const Rectangle whole = img.contentRect();
            EXPECT_TRUE(
                inside(drawnBox(img, &img), {whole.x + 1, whole.y + 1, whole.width - 2, whole.height - 2}, 0))
                << part << " is cut off at the edge of its picture";
        }
        for (const char* part : {"slotMachineFront", "slotPayTable", "spinButBack", "reel0", "reel2"}) {
            auto* obj = view.findByName(part);
            ASSERT_NE(obj, nullptr) << part;
            const auto* img = dynamic_cast<const display::Image*>(obj);
            // For images only the drawn pixels count, so an empty margin may reach past the
            // cabinet. Other objects are taken by their full bounds.
            const Rectangle drawn = img ? drawnBox(*img, nullptr) : obj->getBounds(nullptr);
            // Against the cabinet only left and right are checked; above and below, a part is held
            // by the frame alone.
            EXPECT_GE(drawn.x, cabinet.x - 0.5f) << part << " stands left of the cabinet";
            EXPECT_LE(drawn.right(), cabinet.right() + 0.5f)
                << part << " stands " << drawn.right() - cabinet.right() << " past the cabinet's right edge";
            EXPECT_TRUE(inside(drawn, frame, 0.5f)) << part << " runs over the frame";
        }
        EXPECT_TRUE(inside(cabinet, frame, 0.5f)) << "the cabinet runs over the frame";
    }

    // Every sector's symbol of the lucky wheel lies clear of its prize's digits.
    void expectSymbolsClearOfDigits(DisplayObject& view) {
        auto* wheel = view.findByName("rotatingPart");
        ASSERT_NE(wheel, nullptr);
        int prizes = 0;
        for (int i = 0; i < 24; ++i) {
            auto* prize = dynamic_cast<display::Sprite*>(wheel->findByName("prize" + std::to_string(i)));
            // Sectors without a prize object are left out here; the count after the loop makes
            // sure that not all of them were, since the test would otherwise pass without
            // comparing anything.
            if (!prize) continue;
            ++prizes;
            // In the prize's space its digits stand upright on the sector's middle line.
            const Rectangle symbol = drawnBox(imageNamed(*wheel, "sector" + std::to_string(i)), prize);
            for (const auto& child : prize->children()) {
                const auto* digit = dynamic_cast<const display::Image*>(child.get());
                if (!digit) continue;
                // Symbol and digits are both measured in the prize's space. On the stage the
                // sectors are turned, and upright boxes round turned pictures grow: a square of
                // side 10 turned by 45 degrees needs a box about 14 wide, so neighbours that are
                // apart would seem to touch.
                const Rectangle d = drawnBox(*digit, prize);
                EXPECT_FALSE(overlap(d, symbol))
                    << "sector " << i << ": the symbol (" << symbol.y << " to " << symbol.bottom()
                    << ") lies on a digit (" << d.y << " to " << d.bottom() << ")";
            }
        }
        EXPECT_GT(prizes, 0);
    }

    // Everything the window draws but its shade, once its animations are over, on the screen.
    void expectOnScreen(const BaseWindow& win, const std::string& where) {
        // The direct children are enough, as the bounds of each take in what it holds. The call
        // has to come after the opening animation, or it measures a window still on its way.
        for (const auto& child : win.children()) {
            if (child->name() == "shade" || !shown(*child)) continue;
            const Rectangle b = child->getBounds(nullptr);
            if (b.width <= 0 || b.height <= 0) continue;
            EXPECT_TRUE(inside(b, a().stageRect())) << where << ": " << child->name() << " at " << b.x << ","
                                                    << b.y << " " << b.width << "x" << b.height;
        }
    }
};

TEST_P(WindowScreens, EveryWindowFitsTheScreenAndEveryTextItsBox) {
    prepare();
    for (const WindowCase& c : windows()) {
        SCOPED_TRACE(c.what);
        auto win = c.make(a());
        a().open(win);
        // Only the rankings need rows from outside, and they are given after opening.
        if (auto* rankings = dynamic_cast<RankingWindow*>(win.get())) {
            std::vector<RankItem> rows;
            const char* names[] = {"Ayşe Nur Yılmaz",
                                   "John Smith",
                                   "Guest1042",
                                   "محمد عبدالرحمن",
                                   "Muhammed Abdurrahman Yıldırımoğlu",
                                   "Guest77"};
            for (int i = 0; i < 6; ++i) {
                RankItem r;
                r.rankType = "money";
                r.rank = i + 1;
                r.name = names[i];
                // Amounts fall with the rank, from 98,765,432 down to 16,460,905, so each row
                // keeps eight digits.
                r.money = 98'765'432 / (i + 1);
                rows.push_back(r);
            }
            rankings->setProviderAndType(ui::ListCollection::of(rows));
            // A copy of the last row with a rank far below the six listed, which gives the
            // player's own line a five-digit place.
            RankItem own = rows[5];
            own.rank = 25001;
            rankings->setPlayerPosition(own);
        }
        a().advance(1.5);
        EXPECT_FALSE(a().shoot(c.what).empty());
        expectOnScreen(*win, c.what);
        expectTextsRead(*win, c.what);
        // Each window has to be gone before the next opens, or its picture and texts would be
        // checked beneath another one.
        a().game->closeAllWindows();
        a().advance(1);
    }
}

// The fields all three game replies share. It returns a fresh object each time, so the chained
// calls of one game don't reach the others.
net::ServerObject common() {
    return net::ServerObject()
        .putInt("price", 100)
        .putInt("moneyReward", 10000)
        .putLong("miniGameCooldown", 3600)
        .putInt("miniGameType", 2);
}

TEST_P(WindowScreens, EveryMiniGameStaysInItsFrameAndItsTextsInTheirBoxes) {
    prepare();
    a().model->localPlayer->money = 50'000;
    // Each game is opened by its server reply, not by building its view, so the app's own handling
    // is run as well. The scratch data agree with each other: the winning indexes 0, 2 and 6 all
    // hold symbol 4.
    const struct {
        const char* what;
        std::string reply;
        net::ServerObject params;
    } games[] = {
        {"g-scratch", C_CommType::SCRATCH_GAME_RESP,
         common()
             .putIntArray("scratchPrizes", {100, 200, 300, 500, 750, 1000, 2500, 5000})
             .putIntArray("scratchSymbols", {4, 1, 4, 0, 2, 6, 4, 7, 3})
             .putIntArray("scratchWinSymIndexes", {0, 2, 6})},
        {"g-slot", C_CommType::SLOT_GAME_RESP,
         common()
             .putIntArray("slotSymbols", {3, 3, 3})
             .putIntArray("slotPrizes", {50, 100, 150, 250, 400, 600, 1000, 2000, 5000, 10000})},
        {"g-wheel", C_CommType::WHEEL_GAME_RESP,
         common()
             .putIntArray("wheelSectors",
                          {1, 2, 0, 3, 1, 4, 2, 5, 1, 0, 3, 6, 2, 1, 4, 0, 3, 2, 7, 1, 0, 2, 5, 3})
             .putIntArray("sectorRewards", {0, 50, 100, 250, 500, 1000, 2500, 10000})
             .putInt("finalSector", 5)},
    };
    for (const auto& g : games) {
        SCOPED_TRACE(g.what);
        a().reply(g.reply, g.params);
        a().advance(3.5);
        auto view = a().game->overlayView();
        // A failure here ends the whole test, including the games still to come, because the lines
        // below use the view.
        ASSERT_TRUE(view && view->numChildren() > 0);
        EXPECT_FALSE(a().shoot(g.what).empty());
        expectTextsRead(*view, g.what);
        if (auto* scratch = dynamic_cast<ScratchGameView*>(view.get())) {
            // Played to its end: "Replay" and "Lobby" come, clear of the pay table.
            scratch->openAll();
            // Time for the end of the game to play out; the buttons looked up next are expected to
            // be shown by then.
            a().advance(2.5);
            EXPECT_FALSE(a().shoot("g-scratch-end").empty());
            auto* replay = scratch->findByName("replayBut");
            auto* table = scratch->findByName("payTablePanel");
            ASSERT_TRUE(replay && table);
            EXPECT_TRUE(shown(*replay));
            EXPECT_FALSE(overlap(replay->getBounds(nullptr), table->getBounds(nullptr)))
                << "\"Replay\" covers the pay table";
            expectTextsRead(*view, "g-scratch-end");
        }
        // These checks look up parts by names that belong to one game, so the view's type decides
        // which of them runs.
        if (dynamic_cast<SlotGameView*>(view.get())) expectCabinetWhole(*view);
        if (dynamic_cast<WheelGameView*>(view.get())) expectSymbolsClearOfDigits(*view);
        // Leaves the game the way the app does, by an event on its bus, so that the next reply
        // starts from the lobby again.
        a().bus->dispatchEventWith(AppEvent::GOTO_LOBBY_REQ);
        a().advance(1);
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and wants each to be
// unique; shape and language together tell the six runs apart.
std::string name(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    return std::string("s") + kShapes[std::get<0>(info.param)].name + "_" +
           kLanguages[std::get<1>(info.param)];
}

// 16:9 and the 19.5:9 phone.
INSTANTIATE_TEST_SUITE_P(ShapesAndLanguages, WindowScreens,
                         ::testing::Combine(::testing::Values(0, 2), ::testing::Range(0, 3)), name);

}  // namespace
}  // namespace screentest
