// The dialog layer's types under the names the widgets' interfaces use.
#pragma once

#include <cstdint>

#include "platform/sys/registry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "widgal/mfc/afxtypes.h"

using CWnd = ui::Window;
using CDialog = ui::Dialog;
using CMenu = ui::Menu;
using CDC = ui::Canvas;
using RECT = ui::Rect;
using POINT = ui::Point;
using HWND = ui::Hwnd;
using WPARAM = ui::WParam;
using LPARAM = ui::LParam;
using LRESULT = ui::LResult;
using DWORD_PTR = std::uintptr_t;
using UINT = unsigned;
using COLORREF = ui::Color;
using NMHDR = ui::NmHdr;
using NMITEMACTIVATE = ui::NmItemActivate;
using NMLVGETINFOTIP = ui::NmLvGetInfoTip;
using LVHITTESTINFO = ui::LvHitTestInfo;
using DRAWITEMSTRUCT = ui::DrawItemStruct;
// An open registry key (SaveHeadToReg, LoadHeadFromReg).
using HKEY = sys::RegKey;
// The list view's compare function of two data values and a context.
using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);
