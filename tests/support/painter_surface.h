#pragma once

#include "drawing_surface.h"

#include <QColor>
#include <QSizeF>

class QPainter;

namespace corvalen {

inline QColor toQColor(ColorRef c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

// The drawing surface as plain antialiased QPainter calls, one per call:
// the reference picture, and what the pictures of corvalen-frame use.
class PainterSurface final : public DrawingSurface {
public:
    PainterSurface(QPainter& painter, QSizeF size);

    void setBackColor(ColorRef c) override;
    float scaleWidth() const override { return static_cast<float>(size_.width()); }
    float scaleHeight() const override { return static_cast<float>(size_.height()); }
    void setFillStyle(int style) override { fillStyle_ = style; }
    void setFillColor(ColorRef c) override { fillColor_ = c; }
    void circle(float x, float y, float radius, ColorRef c) override;
    void cls() override;
    void line(float x1, float y1, float x2, float y2, ColorRef c) override;

private:
    QPainter& painter_;
    QSizeF size_;
    ColorRef backColor_ = 0;
    ColorRef fillColor_ = 0;
    int fillStyle_ = 1;  // transparent until a painter asks for filled circles
};

}  // namespace corvalen
