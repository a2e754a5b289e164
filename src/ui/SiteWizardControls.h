#pragma once

// What the site wizard's page files share: small control makers and the ids
// of the pages' radio buttons.

#include <initializer_list>

#include "sitemodel/Site.h"

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace quillon::site_wizard {

QSpinBox* NewNumberBox(int minimum, int maximum);
// A read-only box of help lines on a yellow background, as tall as its lines.
QLabel* NewHelpNote(std::initializer_list<const char*> lines);

inline constexpr const char* kDayNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                            "Friday", "Saturday", "Sunday"};
inline constexpr FileTypeGroup kFileTypeGroups[] = {fgText, fgGraphics, fgMultimedia, fgOthers};

// Radio ids of the range pages.
enum { kDepth = 0, kSinglePage = 1, kWholeSite = 2 };
enum { kNoServers = 0, kServerDepth = 1 };
enum { kOtherDepth = 0, kAllPages = 1 };
// The list of URLs page.
enum { kFromFile = 0, kFromList = 1 };
// The update page.
enum { kManual = 0, kUseGroup = 1, kOwnTimes = 2 };

}  // namespace quillon::site_wizard
