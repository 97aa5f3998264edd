@echo off
rem Lists the connected devices with the adb of the program's tool folder, which is first on PATH.
chcp 65001 >nul
echo == 设备清单 ==
where adb >nul 2>nul
if errorlevel 1 (
  echo 找不到 adb：请在设置页的工具选项卡上修复 ADB 组件。
) else (
  adb devices -l
)
echo.
pause
