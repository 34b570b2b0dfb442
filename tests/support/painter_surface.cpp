/*
 * Forwards each drawing-surface call to the QPainter it was built with. Fill colour and style are
 * only stored, and are read when a circle is drawn, so they apply to every later circle. A back
 * colour takes effect through cls.
 */
#include "painter_surface.h"

#include <QPainter>

namespace corvalen {

PainterSurface::PainterSurface(QPainter& painter, QSizeF size) : painter_(painter), size_(size)
{
    painter_.setRenderHint(QPainter::Antialiasing);
}

void PainterSurface::setBackColor(ColorRef c)
{
    backColor_ = c;
    // Setting the back colour clears the whole size with it at once.
    cls();
}

void PainterSurface::cls()
{
    painter_.fillRect(QRectF(QPointF(0, 0), size_), toQColor(backColor_));
}

void PainterSurface::circle(float x, float y, float radius, ColorRef c)
{
    painter_.setPen(QPen(toQColor(c), 1));
    // Only kFillSolid fills the disc; any other style leaves just its outline.
    if (fillStyle_ == kFillSolid)
        painter_.setBrush(toQColor(fillColor_));
    else
        painter_.setBrush(Qt::NoBrush);
    painter_.drawEllipse(QPointF(x, y), radius, radius);
}

void PainterSurface::line(float x1, float y1, float x2, float y2, ColorRef c)
{
    painter_.setPen(QPen(toQColor(c), 1));
    painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

}  // namespace corvalen
