/*
 * Writes a frame's draw calls as text, one line per call: the operation's name, then each of its
 * operands after a space.
 */
#include "trace_writer.h"

#include <charconv>

namespace corvalen {

namespace {

template <typename Number>
void appendNumber(std::string& out, Number value)
{
    // to_chars writes the shortest text that reads back as the same value; result.ptr marks its
    // end, so only the written characters are appended.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out += ' ';
    out.append(buffer, result.ptr);
}

}  // namespace

void appendTrace(const FrameRecording& frame, std::string& out)
{
    using Op = DrawCall::Op;
    for (const DrawCall& call : frame.calls()) {
        switch (call.op) {
        case Op::Interval:
            out += "Interval";
            appendNumber(out, call.value);
            break;
        case Op::Cls: out += "Cls"; break;
        case Op::BackColor:
            out += "BackColor";
            appendNumber(out, call.color);
            break;
        case Op::FillStyle:
            out += "FillStyle";
            appendNumber(out, call.value);
            break;
        case Op::FillColor:
            out += "FillColor";
            appendNumber(out, call.color);
            break;
        // A circle writes x1, y1 and x2 but no y2, then its colour.
        case Op::Circle:
            out += "Circle";
            appendNumber(out, call.x1);
            appendNumber(out, call.y1);
            appendNumber(out, call.x2);
            appendNumber(out, call.color);
            break;
        case Op::Line:
            out += "Line";
            appendNumber(out, call.x1);
            appendNumber(out, call.y1);
            appendNumber(out, call.x2);
            appendNumber(out, call.y2);
            appendNumber(out, call.color);
            break;
        }
        // Each call ends its own line, Cls included, though it has no operands.
        out += '\n';
    }
}

}  // namespace corvalen
