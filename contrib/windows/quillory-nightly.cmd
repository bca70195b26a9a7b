@echo off
rem Runs quillory for the Task Scheduler and keeps a log that says which
rem night: each run adds the date and time, the program's own lines (none
rem on a good night) and its exit status, so a good night is one line,
rem such as (the date and time as this machine writes them):
rem   25.12.2026  4:15:00,12 exit status 0
rem Change the board's folder below to yours.
cd /d C:\BBS
<nul set /p "=%DATE% %TIME% " >> C:\BBS\quillory.log
C:\BBS\quillory.exe --quiet C:\BBS\QUILLORY.CFG >> C:\BBS\quillory.log 2>&1
>> C:\BBS\quillory.log echo exit status %ERRORLEVEL%
