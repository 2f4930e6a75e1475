/*
 * Keeps one record per label in `effects_` and advances them all from a single frame listener. The
 * public methods build a record and pass it to `start`, which replaces an older one and makes sure
 * frames are being followed. `onFrame` then calls `step` on each record and ends those that are
 * over; when the last is gone, the listener is removed. A count-up gets its number from a tween,
 * and the frames only display it.
 */
#include "controllers/TextEffects.h"

#include <cmath>
#include <vector>

#include "display/Stage.h"
#include "tween/Manager.h"
#include "ui/Label.h"

namespace {

bool isContinuation(unsigned char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx; counting the other bytes counts characters,
    // so the two bytes C3 A9 are one.
    return (c & 0xC0) == 0x80;
}

std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += isContinuation(c) ? 0 : 1;
    return n;
}

// The first `count` code points of `s` (a malformed byte counts as one).
std::string firstCodePoints(const std::string& s, std::size_t count) {
    std::size_t i = 0, seen = 0;
    while (i < s.size()) {
        if (!isContinuation(static_cast<unsigned char>(s[i]))) {
            // Stops at the next lead byte, not right after the last counted one, so a character's
            // trailing bytes are kept. For the bytes 61 C3 A9 62 and a count of 2, the cut falls
            // after three bytes.
            if (seen == count) break;
            ++seen;
        }
        ++i;
    }
    return s.substr(0, i);
}

}  // namespace

TextEffects::~TextEffects() {
    for (auto& [label, e] : effects_) {
        if (e.tween) e.tween->kill();
    }
    stopListening();
}

void TextEffects::showIncrementally(const std::shared_ptr<ui::Label>& tf, const std::string& text) {
    if (!tf) return;
    Effect e;
    e.kind = Effect::Kind::Incremental;
    e.text = text;
    // The label's own text is the progress counter that `step` reads, so it has to start empty.
    tf->setText("");
    start(tf, std::move(e));
}

void TextEffects::animateNumericValue(const std::shared_ptr<ui::Label>& tf, std::int64_t to, double duration,
                                      std::int64_t from, const std::string& prefix,
                                      const std::string& suffix) {
    if (!tf) return;
    Effect e;
    e.kind = Effect::Kind::Numeric;
    e.value = std::make_shared<double>(static_cast<double>(from));
    e.to = to;
    e.prefix = prefix;
    e.suffix = suffix;
    e.reached = std::make_shared<bool>(false);
    // The record owns the number and the flag. The tween's callbacks hold them weakly, so one that
    // runs after the record is erased does nothing.
    std::weak_ptr<double> value = e.value;
    std::weak_ptr<bool> reached = e.reached;
    e.tween = tween::to(nullptr, duration,
                        {tween::Prop::accessor(
                            "value",
                            [value] {
                                auto v = value.lock();
                                return v ? *v : 0.0;
                            },
                            [value](double x) {
                                if (auto v = value.lock()) *v = x;
                            },
                            static_cast<double>(to))},
                        {.key = e.value.get(), .onComplete = [reached] {
                             if (auto r = reached.lock()) *r = true;
                         }});
    start(tf, std::move(e));
}

void TextEffects::start(const std::shared_ptr<ui::Label>& tf, Effect effect) {
    // A label has one effect: a new one replaces the running one.
    if (auto it = effects_.find(tf.get()); it != effects_.end()) {
        if (it->second.tween) it->second.tween->kill();
        // `emplace` does not overwrite an existing key, so the old record must go first.
        effects_.erase(it);
    }
    effect.label = tf;
    effects_.emplace(tf.get(), std::move(effect));
    listen(tf);
}

void TextEffects::end(std::map<const ui::Label*, Effect>::iterator it) {
    if (it->second.tween) it->second.tween->kill();
    effects_.erase(it);
    if (effects_.empty()) stopListening();
}

void TextEffects::listen(const std::shared_ptr<display::DisplayObject>& label) {
    // The first source found serves all effects until the last one ends. If none is found, the
    // effect stays stored and waits until a later start finds one.
    if (listeningTo_) return;
    std::shared_ptr<display::DisplayObject> source = frameSource_.lock();
    if (!source && label && label->stage()) source = label->stage()->shared_from_this();
    if (!source) return;
    listeningTo_ = source;
    listeningTo_->on(display::Event::ENTER_FRAME, this, &TextEffects::onFrame);
}

void TextEffects::stopListening() {
    if (!listeningTo_) return;
    listeningTo_->off(display::Event::ENTER_FRAME, this, &TextEffects::onFrame);
    listeningTo_.reset();
}

bool TextEffects::step(Effect& e) {
    auto label = e.label.lock();
    // A label that no longer exists ends its effect.
    if (!label) return true;
    if (e.kind == Effect::Kind::Incremental) {
        const std::size_t shown = codePoints(label->text());
        if (shown >= codePoints(e.text)) return true;
        label->setText(firstCodePoints(e.text, shown + 1));
        return false;
    }
    const bool arrived = *e.reached;
    // `frames_` is shared by all effects, so a count-up begun at frame 9 first shows at frame 16
    // unless it arrives earlier. On arrival `to` itself is shown, not the tweened number.
    if (arrived || frames_ % NUMBER_FRAME_STEP == 0) {
        // Halves away from zero.
        const auto shown = static_cast<long long>(std::round(arrived ? static_cast<double>(e.to) : *e.value));
        label->setText(e.prefix + std::to_string(shown) + e.suffix);
    }
    return arrived;
}

void TextEffects::onFrame() {
    ++frames_;
    std::vector<const ui::Label*> done;
    for (auto& [label, e] : effects_) {
        if (step(e)) done.push_back(label);
    }
    // `end` erases from the map, which would invalidate the loop above, so finished labels are
    // gathered first.
    for (const ui::Label* label : done) {
        if (auto it = effects_.find(label); it != effects_.end()) end(it);
    }
}
