@echo off
rem Runs quillory for the Task Scheduler and keeps a log that says which
rem night: each run adds the date and time, the program's own lines (none
rem on a good night) and its exit status, so a good night is one line,
rem such as (the date and time as this machine writes them):
rem   25.12.2026  4:15:00,12 exit status 0
rem The task's Last Result is the program's exit status: 0 when the bulletin
rem was written, 1 after a failure.
rem Change the board's folder on the next line to yours; one with blanks in
rem it (D:\My DOSBox\C\BBS) works as it is, between the quotes.
set "BOARD=C:\BBS"
cd /d "%BOARD%"
<nul set /p "=%DATE% %TIME% " >> "%BOARD%\quillory.log"
"%BOARD%\quillory.exe" --quiet "%BOARD%\QUILLORY.CFG" >> "%BOARD%\quillory.log" 2>&1
set STATUS=%ERRORLEVEL%
>> "%BOARD%\quillory.log" echo exit status %STATUS%
exit /b %STATUS%
