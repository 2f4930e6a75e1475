// libFuzzer target: the game model's snapshot reader. The input is a stream of frames as the
// room sends them: the first message's params are read as "INIT_GAME" (everything made anew),
// each later one as "MODEL_UPDATED" (a difference to what the model holds).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "di/EventBus.h"
#include "king/models/KingModel.h"
#include "models/AppModel.h"
#include "models/ShortPlayer.h"
#include "net/Codec.h"
#include "runtime/Log.h"
#include "tween/Manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    runtime::setTraceSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tween::ScopedManager clock;
    auto bus = std::make_shared<di::EventBus>();
    auto app = std::make_shared<AppModel>("King", "");
    app->localPlayer = std::make_shared<ShortPlayer>();
    app->localPlayer->user = net::ServerUser{1, "player0", -1, {}};
    auto model = std::make_shared<KingModel>();
    model->appModel = app;
    model->dispatcher = bus;
    model->setRandom([] { return 0.5; });
    model->postConstruct();

    net::CodecLimits limits;
    limits.maxFrameBytes = 64 * 1024;
    net::FrameDecoder decoder(limits);
    decoder.feed(data, size);
    bool first = true;
    for (auto r = decoder.next(); r.status != net::FrameDecoder::Status::NeedMore; r = decoder.next()) {
        if (r.status == net::FrameDecoder::Status::BrokenFraming) break;
        if (r.status != net::FrameDecoder::Status::Message) continue;
        if (first)
            model->fromServerObject(r.message.params);
        else
            model->updateFrom(r.message.params);
        first = false;
        // What the bot and the table ask of the model after each snapshot.
        if (auto* me = model->me()) (void)KingModel::getAllowedCards(*me);
        (void)model->sortPlayersByScore();
    }
    model->clean();
    return 0;
}
