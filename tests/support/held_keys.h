// Modifier keys held down on the (virtual) keyboard of the display server
// while the object lives: the program reads the live key state, as it does
// when a user holds Ctrl, Shift or Alt.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "widgets/gui_style.h"

namespace VeskTest {

class CHeldKeys {
public:
    // modifierBits: CModifierKeys bits.
    explicit CHeldKeys(uint32_t modifierBits)
    {
        if (modifierBits & CModifierKeys::CTRL)
            m_keys.push_back(WXK_CONTROL);
        if (modifierBits & CModifierKeys::SHIFT)
            m_keys.push_back(WXK_SHIFT);
        if (modifierBits & CModifierKeys::ALT)
            m_keys.push_back(WXK_ALT);
        wxUIActionSimulator sim;
        for (int key : m_keys)
            sim.KeyDown(key);
        // The key state is the display server's: wait until it reports the keys.
        for (int i = 0; i < 200 && CModifierKeys::Current().GetBits() != modifierBits; ++i) {
            wxYield();
            wxMilliSleep(5);
        }
        EXPECT_EQ(CModifierKeys::Current().GetBits(), modifierBits);
    }
    ~CHeldKeys()
    {
        wxUIActionSimulator sim;
        for (int key : m_keys)
            sim.KeyUp(key);
        for (int i = 0; i < 200 && !CModifierKeys::Current().IsNone(); ++i) {
            wxYield();
            wxMilliSleep(5);
        }
    }
    CHeldKeys(const CHeldKeys&) = delete;
    CHeldKeys& operator=(const CHeldKeys&) = delete;

private:
    std::vector<int> m_keys;
};

} // namespace VeskTest
