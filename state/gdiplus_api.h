// GDI+ C++ classes. They need IStream and friends, which the lean Windows
// header leaves out, so every user includes GDI+ through here.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <gdiplus.h>
