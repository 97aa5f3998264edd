#!/bin/sh
# Lists the connected devices with the adb of the program's tool folder, which is first on PATH.
echo "== 设备清单 =="
adb=$(command -v adb)
if [ -n "$adb" ]; then
  echo "adb：$adb"
  echo
  "$adb" devices -l
else
  echo "找不到 adb：请在设置页的工具选项卡上修复 ADB 组件。"
fi
echo
printf '%s' "按回车键关闭…"
read -r _
