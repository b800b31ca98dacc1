// The controls of MainWindow by their stored names.
#pragma once

#include "system/runtime.h"

namespace tarvik {

// The probe cursor's bytes are a resource of the program.
constexpr const char* kDetectorCursorResource = "DETECTOR_CURSOR";

namespace mainwin {
// Pairs the main window's ID with the stored name of each control, giving the handlers constants
// to pass to runtime calls such as SetControlText.
constexpr Ctl HandleHint{WindowId::Main, "透明标签2"};
constexpr Ctl ProcessNameHint{WindowId::Main, "透明标签1"};
constexpr Ctl ProcessNameIcon{WindowId::Main, "图片框5"};
constexpr Ctl HandleIcon{WindowId::Main, "图片框2"};
constexpr Ctl ProcessNameLabel{WindowId::Main, "标签2"};
constexpr Ctl HandleLabel{WindowId::Main, "标签1"};
constexpr Ctl WindowList{WindowId::Main, "超级列表框1"};
constexpr Ctl ProcessManagerIcon{WindowId::Main, "图片框4"};
constexpr Ctl ProcessManagerLabel{WindowId::Main, "标签5"};
constexpr Ctl ModifyTitleIcon{WindowId::Main, "图片框3"};
constexpr Ctl ModifyTitleLabel{WindowId::Main, "标签4"};
constexpr Ctl TitleEdit{WindowId::Main, "窗口标题_编辑框"};
constexpr Ctl ProcessIcon{WindowId::Main, "进程图标"};
constexpr Ctl Detector{WindowId::Main, "句柄探测"};
constexpr Ctl ProcessNameEdit{WindowId::Main, "进程名称_编辑框"};
// The probe and the process-name lookup both write their result here as text, and the probe reads
// it back to tell whether the window under the cursor has changed.
constexpr Ctl HandleEdit{WindowId::Main, "窗口句柄_编辑框"};
constexpr Ctl Preview{WindowId::Main, "图片框1"};
// Gets interval 1 when the probe is pressed and 0 when it is released.
constexpr Ctl DetectorTimer{WindowId::Main, "探测信息"};
}  // namespace mainwin

}  // namespace tarvik
