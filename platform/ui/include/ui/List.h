// A scrolling list of data items drawn by item renderers. Only the rows in view (plus one) have a
// renderer; renderers that scroll out are hidden and reused for the rows that scroll in, and stay
// under the list the whole time (they are never removed and re-added, so whatever the container
// does to objects added under the root happens once per renderer). The list scrolls by dragging
// and throwing with elastic edges, by animated scroll-to (a target past an end runs there and
// springs back), and through its scroll bar. Animations run on the tween clock, drags on the
// touches' own clock, so tests drive both by hand.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <vector>

#include "tween/Ease.h"
#include "ui/Events.h"
#include "ui/Layout.h"
#include "ui/LayoutGroup.h"
#include "ui/ScrollBar.h"

namespace ui {

class List;

// The items a list shows. Changes raise events the list follows: CHANGE (items added, removed or
// replaced), UPDATE_ITEM (data carries the index) and UPDATE_ALL (redraw every row).
class ListCollection : public di::EventDispatcher {
public:
    static constexpr const char* UPDATE_ITEM = "updateItem";
    static constexpr const char* UPDATE_ALL = "updateAll";

    ListCollection() = default;
    explicit ListCollection(std::vector<std::any> items) : items_(std::move(items)) {}
    template <class T>
    static std::shared_ptr<ListCollection> of(const std::vector<T>& items) {
        std::vector<std::any> v(items.begin(), items.end());
        return std::make_shared<ListCollection>(std::move(v));
    }

    int length() const { return static_cast<int>(items_.size()); }
    // An empty value for an index out of range.
    const std::any& getItemAt(int index) const;
    void addItem(std::any item);
    void addItemAt(std::any item, int index);
    void removeItemAt(int index);
    void setItemAt(std::any item, int index);
    void setItems(std::vector<std::any> items);
    void updateItemAt(int index);
    void updateAll();
    const std::vector<std::any>& items() const { return items_; }

private:
    std::vector<std::any> items_;
};

using ListCollectionPtr = std::shared_ptr<ListCollection>;

// A row of a list: a layout group that builds itself once (initialize, called after it has been
// added under the list, so it has been injected) and shows its item whenever the item changes
// (commitData). dispose releases what a row holds.
class ListItemRenderer : public LayoutGroup {
public:
    const std::any& data() const { return data_; }
    template <class T>
    const T* dataAs() const {
        return std::any_cast<T>(&data_);
    }
    int index() const { return index_; }
    ui::List* owner() const { return owner_; }
    bool initialized() const { return initialized_; }

protected:
    virtual void initialize() {}
    virtual void commitData() {}

private:
    friend class ui::List;
    std::any data_;
    int index_ = -1;
    ui::List* owner_ = nullptr;
    bool initialized_ = false;
    unsigned generation_ = 0;
};

using ListItemRendererPtr = std::shared_ptr<ListItemRenderer>;

enum class ScrollPolicy { Auto, On, Off };
enum class ScrollBarDisplayMode { Fixed, Float, None };

class List : public display::Sprite {
public:
    List();
    ~List() override;

    // ---- data and rows
    void setDataProvider(ListCollectionPtr data);
    const ListCollectionPtr& dataProvider() const { return data_; }
    void setItemRendererFactory(std::function<ListItemRendererPtr()> factory);
    // Default: a vertical layout.
    void setLayout(LayoutPtr layout);
    const LayoutPtr& layout() const { return layout_; }
    // The size of one row; 0: measured from the first row made.
    void setTypicalItemSize(float width, float height);
    Size itemSize() const { return item_; }

    // ---- size and scrolling
    void setSize(float width, float height);
    float width() const override { return w_ * scaleX(); }
    float height() const override { return h_ * scaleY(); }
    void setWidth(float w) override;
    void setHeight(float h) override;
    // The part that shows rows (the size less a fixed scroll bar).
    Size viewSize() const;

    float horizontalScrollPosition() const { return hPos_; }
    float verticalScrollPosition() const { return vPos_; }
    // Set at once (no animation); raises SCROLL when it changes. Positions outside the range are
    // kept (an elastic edge) until something brings them back.
    void setHorizontalScrollPosition(float p);
    void setVerticalScrollPosition(float p);
    float minHorizontalScrollPosition() const { return 0; }
    float minVerticalScrollPosition() const { return 0; }
    float maxHorizontalScrollPosition() const { return maxH_; }
    float maxVerticalScrollPosition() const { return maxV_; }

    // Animates to a position over `duration` seconds (ease out). A target past an end is reached
    // and then springs back to that end. duration <= 0 jumps.
    void scrollToPosition(float horizontal, float vertical, double duration = 0.5);
    // Brings an item to the top (or left) of the view, never past the end.
    void scrollToDisplayIndex(int index, double duration = 0.5);
    // Ends any drag, throw or animation where it is, back inside the range.
    void stopScrolling();
    bool isScrolling() const { return scrolling_; }
    bool isDragging() const { return dragging_; }

    void setHorizontalScrollPolicy(ScrollPolicy p) { hPolicy_ = p; }
    void setVerticalScrollPolicy(ScrollPolicy p) { vPolicy_ = p; }
    void setHasElasticEdges(bool e) { elastic_ = e; }
    // Share of a drag past an end that moves the list (0..1).
    void setElasticity(float e) { elasticity_ = std::clamp(e, 0.0f, 1.0f); }
    // Seconds a list past an end takes to come back.
    void setElasticSnapDuration(double s) { snapDuration_ = std::max(0.0, s); }
    // Distance a touch travels before it counts as a drag.
    void setMinimumDragDistance(float d) { minDrag_ = std::max(0.0f, d); }

    // ---- scroll bar
    void setVerticalScrollBarFactory(ScrollBarFactory f);
    void setScrollBarDisplayMode(ScrollBarDisplayMode m);
    const ScrollBarPtr& verticalScrollBar() const { return vBar_; }

    // ---- rows
    // Sizes, scroll range and rows brought up to date now (done before each render too). Rows are
    // made only while the list is on the stage (where a row can be injected before it builds).
    void validate();
    // Every row in view shows its item again.
    void redrawRenderers();
    // Rows made so far (all of them, shown or waiting to be reused).
    int rendererCount() const { return static_cast<int>(renderers_.size()); }
    // The rows in view, by item index.
    std::vector<ListItemRendererPtr> activeRenderers() const;
    ListItemRendererPtr rendererForIndex(int index) const;

    display::DisplayObject* hitTest(display::Point local) override;
    void render(display::Renderer& r, const display::Matrix& world, float alpha) override;
    // The list's box counts even before it has made a row: whoever measures it (a window sizing
    // its background) sees the size it will take, not only the scroll bar.
    void collectBounds(const display::Matrix& m, display::Rectangle& acc, bool& has) const override;
    void dispose() override;
    bool tweenGet(std::string_view property, double& out) const override;
    bool tweenSet(std::string_view property, double value) override;

private:
    struct Sample {
        double time;
        float x, y;
    };

    void onTouch(di::Event& e);
    void onDataChange(di::Event& e);
    void watchData();
    void unwatchData();
    void measureItem();
    void updateRange();
    void layoutRows();
    void assign(ListItemRenderer& r, int index);
    ListItemRendererPtr makeRenderer();
    void updateBar();
    bool canScrollH() const;
    bool canScrollV() const;
    float elasticPosition(float p, float max) const;
    void startAnimation(float h, float v, double duration, tween::Ease ease);
    void snapBack();
    void killAnimation();
    void beginScroll();
    void endScroll();
    void setPositions(float h, float v);

    ListCollectionPtr data_;
    di::ListenerToken dataTokens_[3] = {0, 0, 0};
    std::function<ListItemRendererPtr()> factory_;
    LayoutPtr layout_;
    Size item_;
    bool itemExplicit_ = false;
    std::vector<ListItemRendererPtr> renderers_;
    IndexRange active_;
    std::shared_ptr<display::Sprite> viewport_, content_;
    unsigned generation_ = 1;

    float w_ = 100, h_ = 100;
    float hPos_ = 0, vPos_ = 0, maxH_ = 0, maxV_ = 0;
    ScrollPolicy hPolicy_ = ScrollPolicy::Auto, vPolicy_ = ScrollPolicy::Auto;
    bool elastic_ = true;
    float elasticity_ = 0.33f;
    double snapDuration_ = 0.5;
    float minDrag_ = 6;

    ScrollBarFactory vBarFactory_;
    ScrollBarPtr vBar_;
    ScrollBarDisplayMode barMode_ = ScrollBarDisplayMode::Fixed;
    bool updatingBar_ = false;

    int touchId_ = -1;
    display::Point touchStart_;
    float startH_ = 0, startV_ = 0;
    bool dragging_ = false, scrolling_ = false;
    std::vector<Sample> samples_;
    bool animating_ = false;
};

using ListPtr = std::shared_ptr<List>;

}  // namespace ui
