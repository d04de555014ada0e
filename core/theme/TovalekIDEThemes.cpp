#include "core/theme/TovalekIDEThemes.h"

namespace velmora::core {

namespace {

// The classic desktop scheme, as 0xRRGGBB, by system colour index.
constexpr std::uint32_t kSystemColors[] = {
    0xC8C8C8, // clScrollBar
    0x000000, // clBackground
    0x99B4D1, // clActiveCaption
    0xBFCDDB, // clInactiveCaption
    0xF0F0F0, // clMenu
    0xFFFFFF, // clWindow
    0x646464, // clWindowFrame
    0x000000, // clMenuText
    0x000000, // clWindowText
    0x000000, // clCaptionText
    0xB4B4B4, // clActiveBorder
    0xF4F7FC, // clInactiveBorder
    0xABABAB, // clAppWorkSpace
    0x3399FF, // clHighlight
    0xFFFFFF, // clHighlightText
    0xF0F0F0, // clBtnFace
    0xA0A0A0, // clBtnShadow
    0x6D6D6D, // clGrayText
    0x000000, // clBtnText
    0x434E54, // clInactiveCaptionText
    0xFFFFFF, // clBtnHighlight
    0x696969, // cl3DDkShadow
    0xE3E3E3, // cl3DLight
    0x000000, // clInfoText
    0xFFFFE1, // clInfoBk
    0x000000, // (unused index 25)
    0x0066CC, // clHotLight
    0xB9D1EA, // clGradientActiveCaption
    0xD7E4F2, // clGradientInactiveCaption
    0x3399FF, // clMenuHighlight
    0xF0F0F0, // clMenuBar
};

TTovalekTheme *&globalTheme()
{
    static TTovalekTheme *theme = nullptr;
    return theme;
}

} // namespace

bool IsNoneColor(TColor color)
{
    return color == clNone || color == clDefault;
}

std::uint32_t ColorToRGB(TColor color, bool *isNone)
{
    const bool none = IsNoneColor(color);
    if (isNone)
        *isNone = none;
    if (none)
        return 0;
    const std::uint32_t value = std::uint32_t(color);
    if ((value & 0xFF000000u) == 0xFF000000u) {
        const std::uint32_t index = value & 0xFFu;
        return index < std::size(kSystemColors) ? kSystemColors[index] : 0;
    }
    // $00BBGGRR (any other high byte is ignored).
    return ((value & 0xFFu) << 16) | (value & 0xFF00u) | ((value >> 16) & 0xFFu);
}

TImageOffset ToolButtonImageOffset(int imageSize, bool hasDropDown)
{
    if (imageSize == 16)
        return {hasDropDown ? -12 : -8, -8};
    if (imageSize == 32)
        return {-15, -15};
    return {-8, -8};
}

TTovalekTheme *IDETheme()
{
    return globalTheme();
}

void setIDETheme(TTovalekTheme *theme)
{
    globalTheme() = theme;
}

} // namespace velmora::core
