// The components laid out the way the card table screen lays them out, bound to a fixture's
// model: deck, each seat's won tricks and hand, the current trick, and (on request) the seats.
#pragma once

#include <array>
#include <memory>

#include "TableKit.h"
#include "controllers/LayoutController.h"
#include "king/components/DeckZoneComp.h"
#include "king/components/HandZoneComp.h"
#include "king/components/KingPlayerAvatar.h"
#include "king/components/PlayZoneComp.h"
#include "king/components/TrickZoneComp.h"

namespace tabletest {

// Lays the card zones and seat avatars out in percent of a table area 1280 wide and 720 * 0.78 =
// 561.6 high. The four-entry arrays are indexed by screen seat, not by the model's player index;
// build translates with getPlayerModifiedIndex. Each component is positioned and added to the
// parent before create and is bound to its model last. Screen seat 0 is the bottom one, and 1, 2
// and 3 follow at the right, top and left.
inline constexpr std::array<display::Point, 4> kDirs{{{0, -1}, {-1, 0}, {0, 1}, {1, 0}}};
inline constexpr std::array<float, 4> kArrowTurns{0.0f, 4.712389f, 3.1415927f, 1.5707964f};

struct Board {
    std::shared_ptr<DeckZoneComp> deck;
    std::shared_ptr<PlayZoneComp> play;
    std::array<std::shared_ptr<HandZoneComp>, 4> hands;
    std::array<std::shared_ptr<TrickZoneComp>, 4> tricks;
    std::array<std::shared_ptr<KingPlayerAvatar>, 4> seats;
    display::Rectangle tableRect;
    display::Rectangle handRect;

    // Screen seat s's centre in the table area, percent.
    static display::Point seatCentre(int s) {
        // Directions point from the seat to the middle, so they are subtracted: seat 0 has d = (0,
        // -1) and lands at (50, 91), seat 1 has d = (-1, 0) and lands at x = 95. The side seats
        // come out at exactly 50 and are moved up to 46.
        const auto d = kDirs[static_cast<std::size_t>(s)];
        float y = 50 - d.y * 41;
        if (y == 50) y = 46;
        return {50 - d.x * 45, y};
    }

    void build(const std::shared_ptr<KingModel>& m, display::Sprite& parent, const LayoutController& L,
               bool withSeats) {
        KingModel& model = *m;
        tableRect = {0, 0, 1280, static_cast<float>(720 * 0.78)};
        const auto* T = &tableRect;
        auto placed = [&](auto zone, float x, float y) {
            zone->setPosition(x, y);
            parent.addChild(zone);
            zone->create();
            return zone;
        };
        // The seat size is asked for without the table rectangle, while the positions below are
        // taken within it.
        const float seatW = static_cast<float>(L.relWidth(10)), seatH = static_cast<float>(L.relHeight(18));
        deck =
            placed(std::make_shared<DeckZoneComp>(display::Rectangle{
                       0, 0, static_cast<float>(L.relWidth(20, T)), static_cast<float>(L.relHeight(20, T))}),
                   static_cast<float>(L.relX(40, T)), static_cast<float>(L.relY(40, T)));
        deck->bindTo(model.deck);
        for (int i = 0; i < 4; ++i) {
            const auto& seat = model.players[static_cast<std::size_t>(i)];
            const int s = model.getPlayerModifiedIndex(i);
            // This writes to the model: the seat gets the same direction its avatar is built with.
            seat->vector = kDirs[static_cast<std::size_t>(s)];
            const auto c = seatCentre(s);
            // Zones are placed by their corner, so the seat centre is shifted 5 percent left and 9
            // up.
            const float zx = static_cast<float>(L.relX(c.x - 5, T)),
                        zy = static_cast<float>(L.relY(c.y - 9, T));
            tricks[static_cast<std::size_t>(s)] =
                placed(std::make_shared<TrickZoneComp>(display::Rectangle{0, 0, seatW, seatH}), zx, zy);
            tricks[static_cast<std::size_t>(s)]->bindTo(seat->trick, seat);
            std::shared_ptr<HandZoneComp> hand;
            // The bottom hand gets a wide strip of its own, also laid out without the table
            // rectangle. The other hands share the corner and size of their trick zone and, added
            // later, are drawn over it.
            if (s == 0) {
                handRect = L.subRect(15, 80, 70, 20);
                hand = placed(std::make_shared<HandZoneComp>(handRect, true), handRect.x, handRect.y);
            } else {
                hand = placed(std::make_shared<HandZoneComp>(display::Rectangle{0, 0, seatW, seatH}), zx, zy);
            }
            hand->bindTo(seat->hand, seat);
            hands[static_cast<std::size_t>(s)] = hand;
        }
        // Centred in the table area like the deck: 30 + 40 / 2 = 50 across and 20 + 60 / 2 = 50
        // down.
        play =
            placed(std::make_shared<PlayZoneComp>(display::Rectangle{
                       0, 0, static_cast<float>(L.relWidth(40, T)), static_cast<float>(L.relHeight(60, T))}),
                   static_cast<float>(L.relX(30, T)), static_cast<float>(L.relY(20, T)));
        play->bindTo(model.play);
        // Without seats the seats array keeps its null pointers.
        if (!withSeats) return;
        for (int i = 0; i < 4; ++i) {
            const int s = model.getPlayerModifiedIndex(i);
            auto av = std::make_shared<KingPlayerAvatar>(display::Rectangle{0, 0, seatW, seatH},
                                                         kDirs[static_cast<std::size_t>(s)],
                                                         kArrowTurns[static_cast<std::size_t>(s)]);
            av->kingModel = m;
            // With the pivot in the middle, the avatar takes the seat centre as it is, without the
            // corner shift the zones need.
            av->setPivot(seatW / 2, seatH / 2);
            const auto c = seatCentre(s);
            av->setPosition(static_cast<float>(L.relX(c.x, T)), static_cast<float>(L.relY(c.y, T)));
            parent.addChild(av);
            av->create();
            av->bindTo(model.players[static_cast<std::size_t>(i)]);
            seats[static_cast<std::size_t>(s)] = av;
        }
    }
};

}  // namespace tabletest
