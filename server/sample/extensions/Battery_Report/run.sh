#!/bin/sh
# Writes the battery state of every connected device to Data/Addon/Reports/battery-report.txt under the
# working directory (the program's folder) and shows it. Only reads from the devices.
report_dir="Data/Addon/Reports"
report="$report_dir/battery-report.txt"
mkdir -p "$report_dir" || exit 1

{
  echo "电池报告 $(date '+%Y-%m-%d %H:%M:%S')"
  adb=$(command -v adb)
  if [ -z "$adb" ]; then
    echo "找不到 adb：请在设置页的工具选项卡上修复 ADB 组件。"
  else
    found=0
    for serial in $("$adb" devices | awk 'NR > 1 && $2 == "device" { print $1 }'); do
      [ -n "$serial" ] || continue
      found=1
      model=$("$adb" -s "$serial" shell getprop ro.product.model | tr -d '\r')
      echo
      echo "设备 $serial（$model）"
      "$adb" -s "$serial" shell dumpsys battery | tr -d '\r' |
        grep -E '^ *(AC powered|USB powered|Wireless powered|status|health|level|scale|voltage|temperature|technology):'
    done
    [ "$found" = 1 ] || echo "没有已连接的设备。"
  fi
} >"$report" 2>&1

cat "$report"
echo
echo "报告已保存到 $(pwd)/$report"
printf '%s' "按回车键关闭…"
read -r _
