# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

# The report's writers only format a Report: none of them computes a figure,
# a mark, a range or a period, or runs a report. Each writer's source must
# hold none of the calls that do; alarms/alarm_figures.h is there for the
# types it formats.
#   cmake -DSOURCE_DIR=... -P writers_only_format.cmake
set(writers
  src/report/kpi_json.cpp src/report/kpi_json.h
  src/report/alarm_section.cpp src/report/alarm_section.h
  src/report/related_section.cpp src/report/related_section.h
  src/report/report_html.cpp src/report/report_html.h
  src/report/report_writers.cpp src/report/report_writers.h
  src/report/baseline_section.cpp src/report/baseline_section.h
  src/report/daily_scatter.cpp src/report/daily_scatter.h
  src/report/summary_page.cpp src/report/summary_page.h
  src/report/console_section.cpp src/report/console_section.h
  src/formats/table_text.cpp src/formats/result_file.cpp)
set(computing ComputeAlarmFigures ComputeRelatedAlarms ComputeKpis RunReport TableOfRange SortByTime SourceFileDates Top10SharePercent
              ".Range(" ".Figures(" "Judge(" FindOutliers PeriodOfEvents IsLongPeriod
              CompareWithBaseline PoissonRatesPValue RangeTagAlarms
              "MarkFigures(" "ComputePeriodFigures" "OrderForHandout(" "OrderFleeting(" ComputeDayByDay
              FloodsAlike ComputeEachSource GatherBySource DailyFiguresAndSilence)
set(found "")
foreach(writer IN LISTS writers)
  file(READ ${SOURCE_DIR}/${writer} text)
  foreach(call IN LISTS computing)
    string(FIND "${text}" "${call}" at)
    if(NOT at EQUAL -1)
      string(APPEND found "  ${writer} calls ${call}\n")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "writers that compute:\n${found}")
endif()
message(STATUS "every writer formats only")
