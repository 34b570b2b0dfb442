#pragma once

#include <QRect>

#include <algorithm>

// Rectangle arithmetic for the changed area, written out rather than with
// QRect's operators, which are calls into Qt: adding a rectangle compares it
// with every rectangle near it, for every shape of every frame.
namespace corvalen::rect_math {

inline qint64 area(const QRect& r) { return static_cast<qint64>(r.width()) * r.height(); }

// Whether a covers b (b not empty).
inline bool covers(const QRect& a, const QRect& b)
{
    return a.left() <= b.left() && a.top() <= b.top() && a.right() >= b.right() &&
           a.bottom() >= b.bottom();
}

// Whether two rectangles (neither empty) share a pixel.
inline bool meet(const QRect& a, const QRect& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

// The area of the smallest rectangle holding both.
inline qint64 joinedArea(const QRect& a, const QRect& b)
{
    const qint64 width = std::max(a.right(), b.right()) - std::min(a.left(), b.left()) + 1;
    const qint64 height = std::max(a.bottom(), b.bottom()) - std::min(a.top(), b.top()) + 1;
    return width * height;
}

// The smallest rectangle holding both.
inline QRect hull(const QRect& a, const QRect& b)
{
    return QRect(QPoint(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
                 QPoint(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

}  // namespace corvalen::rect_math
