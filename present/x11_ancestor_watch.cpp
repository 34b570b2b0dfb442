/*
 * Keeps the chain of windows above a window, up to but not including the root, with a bit per
 * window for whether it is unmapped. watch() rebuilds the chain with round trips and selects
 * structure events on each ancestor. noteMapping() then updates one bit from each map or unmap
 * event.
 */
#include "x11_ancestor_watch.h"

#include <cstdlib>

namespace corvalen {

void X11AncestorWatch::watch(xcb_window_t window)
{
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    // Deselects the ancestors watched before, so their events stop before the chain is rebuilt.
    for (int k = 0; k < count_; ++k)
        xcb_change_window_attributes(connection_, ancestors_[static_cast<std::size_t>(k)],
                                     XCB_CW_EVENT_MASK, &none);
    count_ = 0;
    unmapped_ = 0;
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (xcb_window_t at = window; count_ < kMaxAncestors;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, at), nullptr);
        if (!tree)
            return;  // gone meanwhile: its DestroyNotify follows
        const xcb_window_t parent = tree->parent, root = tree->root;
        std::free(tree);
        // The root itself is never watched: the walk ends at its child.
        if (parent == root || parent == XCB_NONE)
            return;
        // Selected before the state is asked, so no change falls between.
        xcb_change_window_attributes(connection_, parent, XCB_CW_EVENT_MASK, &structure);
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, parent), nullptr);
        if (!attributes)
            return;
        if (attributes->map_state == XCB_MAP_STATE_UNMAPPED)
            unmapped_ |= 1u << count_;
        std::free(attributes);
        ancestors_[static_cast<std::size_t>(count_++)] = parent;
        at = parent;
    }
}

bool X11AncestorWatch::noteMapping(xcb_window_t window, bool mapped)
{
    for (int k = 0; k < count_; ++k) {
        if (ancestors_[static_cast<std::size_t>(k)] != window)
            continue;
        const std::uint32_t bit = 1u << k;
        // Clears the bit on a map and sets it on an unmap; allMapped() tests for a zero mask.
        unmapped_ = mapped ? (unmapped_ & ~bit) : (unmapped_ | bit);
        return true;
    }
    return false;
}

}  // namespace corvalen
