#pragma once

// The program's one colour theme: the green look that the main window and
// nearly every dialog and tool window take when they are created. This unit
// holds the colours only; core/theme/ui/ThemeStyle applies them to Qt widgets.

#include "core/xml/XMLUtils.h"

#include <QObject>
#include <QPointer>

#include <cstdint>

namespace velmora::core {

// The colour as 0x00RRGGBB. System colours give the classic desktop scheme's
// values, so the look is the same on every machine; clNone and clDefault
// have no colour (isNone is set and the result is 0).
std::uint32_t ColorToRGB(TColor color, bool *isNone = nullptr);
// True for clNone and clDefault, the "no colour of its own" values.
bool IsNoneColor(TColor color);

// Colours of the flat edit, combo box and scroll bar controls.
struct TFlatEditColors {
    TColor MainColor = clWhite;
    TColor FocusedBorderColor = 0x60EF58;
    TColor BorderColor = 0x8E8E8E;
};

struct TFlatDropButtonStyle {
    int ButtonWidth = 18;
    TColor TopStartColor = 0xEFFDEE;
    TColor TopEndColor = 0xB4FAAF;
    TColor BottomStartColor = 0x77EE44;
    TColor BottomEndColor = 0xCAFBC8;
};

struct TFlatComboBoxColors {
    TColor MainColor = clWhite;
    TColor FocusedBorderColor = 0x60EF58;
    TColor BorderColor = 0x8E8E8E;
    TFlatDropButtonStyle DropButtonStyle;
};

struct TFlatScrollBarColors {
    TColor MainColor = clWhite;
    TColor ScrollButtonColor = 0xC2F9BF;
    TColor FocusedBorderColor = 0x60EF58;
    TColor FocusedScrollButtonColor = 0xA3F59E;
};

struct TFlatColorManager {
    TFlatEditColors FlatEditColors;
    TFlatComboBoxColors FlatComboBoxColors;
    TFlatScrollBarColors FlatScrollBarColors;
};

// Tab strips of the document tabs and of the docked tool windows.
struct TModernTabColors {
    TColor HotTrackColor = clSilver;
    TColor SelectedHotTabStartColor = 0x80FF00;
    TColor SelectedHotTabEndColor = 0xBFF6BF;
    TColor SelectedTabStartColor = 0xE4FFCA;
    TColor SelectedTabEndColor = clWhite;
};

// Push buttons: a vertical gradient per state.
struct TRBButtonColors {
    TColor DefaultFrom = 0xEBF3F7;
    TColor DefaultTo = 0xA3F1A3;
    TColor OverFrom = 0xBCF5BC;
    TColor OverTo = 0x67EE60;
    TColor ClickedFrom = 0x67EE60;
    TColor ClickedTo = 0xBCF5BC;
};

struct TPopupAppearance {
    TColor GutterColor = 0xE0E4E7;
    TColor ItemBackgroundColor = clWhite;
    TColor ItemTopStartColor = 0xEFFDEE;
    TColor ItemTopEndColor = 0xB4FAAF;
    TColor ItemBottomStartColor = 0x77EE44;
    TColor ItemBottomEndColor = 0xCAFBC8;
    TColor SeparatorBackgroundColor = 0xE0E4E7;
    TColor SeparatorLineColor = 0xC5C5C5;
};

struct TRibbonTabStyle {
    TColor DefaultHotTabGlowEffectColor = 0xBFF6BF;
    TColor SelectedHotTabBorderColor = 0x80FF00;
};

struct TRibbonButtonStyle {
    TColor ClickedBkgStartColor = 0x77EE44;
    TColor ClickedBkgEndColor = 0x99F273;
    TColor ClickedTopStartColor = 0xA3F381;
    TColor ClickedTopEndColor = 0x77EE44;
    TColor ClickedBottomStartColor = 0x54E815;
    TColor ClickedBottomEndColor = 0x77EE44;
    TColor ClickedGlowEffectColor = 0x9BF595;
    TColor HotBkgStartColor = clWhite;
    TColor HotBkgEndColor = 0x9BF595;
    TColor HotTopStartColor = clWhite;
    TColor HotTopEndColor = 0x9BF595;
    TColor HotBottomStartColor = 0x77EE44;
    TColor HotBottomEndColor = clWhite;
    TColor HotGlowEffectColor = 0xD9FBD7;
};

struct TTabSheetBandStyle {
    TColor BandButtonBorderColor = 0x60EF58;
    TColor BandButtonGlowEffectColor = clWhite;
    TColor BandButtonInnerColor = 0xBFF6BF;
    TColor BandButtonOuterColor = 0x9BF595;
};

// Owner-drawn list boxes: white rows, the selected one framed and filled.
struct TFlatListBoxLook {
    TColor ItemColor = clWhite;
    TColor TextColor = clBlack;
    TColor SelectedFrameColor = 0x60EF58;
    TColor SelectedItemColor = 0xA3F59E;
    TColor SelectedTextColor = clBlack;
    int TextInset = 4;
};

// Owner-drawn value lists (name/value grids with a title row).
struct TValueListLook {
    TColor TitleColor = clSilver;
    TColor TitleTextColor = clBlack;
    TColor CellColor = clWhite;
    TColor TextColor = clBlack;
    TColor SelectedCellColor = 0xA3F59E;
    TColor SelectedTextColor = clGreen;
    TColor SelectedFrameColor = 0x60EF58;
    int TextInset = 2;
};

// Tool bars: a two-part gradient background and self-drawn buttons.
struct TToolBarLook {
    TColor UpperStartColor = 0xDFDAD7;
    TColor UpperEndColor = 0xCFC6C1;
    TColor LowerStartColor = 0xC5BBB4;
    TColor LowerEndColor = 0xEBEBEB;
    TColor FrameColor = clMedGray;
    TColor ButtonFrameColor = clGray;
    TColor HotUpperStartColor = clWhite;
    TColor HotUpperEndColor = 0x9BF595;
    TColor HotLowerStartColor = 0x77EE44;
    TColor HotLowerEndColor = clWhite;
    TColor PressedUpperStartColor = 0xA3F381;
    TColor PressedUpperEndColor = 0x77EE44;
    TColor PressedLowerStartColor = 0x54E815;
    TColor PressedLowerEndColor = 0x77EE44;
    TColor ArrowColor = clBlack;
    int CornerSize = 5;
    int ArrowRightOffset = 9;
};

// Where a tool button's image goes: its top-left corner relative to the
// button's centre, by image size and whether the button has a drop-down
// arrow beside the image.
struct TImageOffset {
    int dx;
    int dy;
};
TImageOffset ToolButtonImageOffset(int imageSize, bool hasDropDown);

class TTovalekTheme
{
public:
    TTovalekTheme() = default;
    TTovalekTheme(const TTovalekTheme &) = delete;
    TTovalekTheme &operator=(const TTovalekTheme &) = delete;

    TFlatColorManager ColorManager;
    TModernTabColors ModernTabColors;
    TRBButtonColors RBButtonColors;
    TColor RadioCheckColor = 0x4DEA44;
    TColor ScrollListSelectedItemColor = 0xA3F59E;
    TColor CheckBoxCrossColor = 0x4DEA44;
    TColor HeaderGradientColor = 0x7BF075;
    TColor StaticTextActiveBorderColor = 0x60EF58;
    TPopupAppearance PopupAppearance;
    TRibbonTabStyle RibbonTabStyle;
    TRibbonButtonStyle RibbonButtonStyle;
    TTabSheetBandStyle TabSheetBandStyle;
    TFlatListBoxLook FlatListBox;
    TValueListLook ValueList;
    TToolBarLook ToolBar;

    // Focus look of the grids that windows draw themselves (the wizard's
    // device grid, the repository's item grid).
    TColor FocusFrameColor = 0x60EF58;
    TColor FocusUpperStartColor = 0xEEFEED;
    TColor FocusUpperEndColor = 0xCAFBC8;
    TColor FocusLowerStartColor = 0xCAFBC8;
    TColor FocusLowerEndColor = 0xEEFEED;
    TColor FocusTextColor = clGreen;

    // The tool button whose drop-down menu is open, or nullptr; drawn with
    // the pressed look while it is set. The only state that changes.
    QObject *DroppedDownButton() const { return m_droppedDownButton.data(); }
    void SetDroppedDownButton(QObject *button) { m_droppedDownButton = button; }

private:
    QPointer<QObject> m_droppedDownButton;
};

// The program's theme (nullptr while it does not exist); the application
// context creates it before any window and installs it here.
TTovalekTheme *IDETheme();
void setIDETheme(TTovalekTheme *theme);

} // namespace velmora::core
