@echo off
rem Writes the battery state of every connected device to Data\Addon\Reports\battery-report.txt under the
rem working directory (the program's folder) and shows it. Only reads from the devices.
chcp 65001 >nul
setlocal
set "report_dir=Data\Addon\Reports"
set "report=%report_dir%\battery-report.txt"
if not exist "%report_dir%" mkdir "%report_dir%"
where adb >nul 2>nul
if errorlevel 1 (
  echo 找不到 adb：请在设置页的工具选项卡上修复 ADB 组件。>"%report%"
  goto show
)
echo 电池报告 %date% %time%>"%report%"
for /f "skip=1 tokens=1,2" %%a in ('adb devices') do (
  if "%%b"=="device" (
    echo.>>"%report%"
    echo 设备 %%a>>"%report%"
    adb -s "%%a" shell dumpsys battery>>"%report%"
  )
)
:show
type "%report%"
echo.
echo 报告已保存到 %cd%\%report%
pause
