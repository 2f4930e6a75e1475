// Images that stretch without distorting their edges: a nine-slice image keeps its four corners at
// texture size, stretches its edges along one axis and its centre along both; a three-slice image
// keeps its two ends and stretches the middle along one direction. Setting width or height resizes
// them instead of scaling.
#pragma once

#include "display/Image.h"

namespace display {

class NineSliceImage : public Image {
public:
    // `grid`: the centre piece in the texture's points (x, y, width, height).
    NineSliceImage(TexturePtr texture, Rectangle grid);

    const Rectangle& grid() const { return grid_; }
    void setGrid(Rectangle g) {
        grid_ = g;
        contentChanged();
    }

    float width() const override;
    float height() const override;
    void setWidth(float w) override;
    void setHeight(float h) override;
    void render(Renderer& r, const Matrix& world, float alpha) override;
    // Slices stretch parts of the picture differently.
    bool coversOpaque(const Matrix&, float, const Rectangle&) const override { return false; }

private:
    Rectangle grid_;
};

class ThreeSliceImage : public Image {
public:
    enum class Direction { HORIZONTAL, VERTICAL };
    // firstRegion: the fixed start (points along the direction); secondRegion: the stretched middle;
    // the rest of the texture is the fixed end.
    ThreeSliceImage(TexturePtr texture, float firstRegion, float secondRegion,
                    Direction dir = Direction::HORIZONTAL);

    Direction direction() const { return dir_; }
    float width() const override;
    float height() const override;
    void setWidth(float w) override;
    void setHeight(float h) override;
    void render(Renderer& r, const Matrix& world, float alpha) override;
    bool coversOpaque(const Matrix&, float, const Rectangle&) const override { return false; }

private:
    float first_, second_;
    Direction dir_;
};

}  // namespace display
