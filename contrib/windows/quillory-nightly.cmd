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
rem The log is the board's, or, where the board's folder or its
rem configuration is missing, the one beside this file.
set "LOG=%BOARD%\quillory.log"
if not exist "%BOARD%\QUILLORY.CFG" set "LOG=%~dp0quillory.log"
rem A new log begins with UTF-8's byte-order mark, so that Notepad shows
rem names with accents right; cmd cannot write those bytes under every code
rem page, so they come from quillory-log.bom, beside this file.
if not exist "%LOG%" if exist "%~dp0quillory-log.bom" copy /b "%~dp0quillory-log.bom" "%LOG%" > nul
<nul set /p "=%DATE% %TIME% " >> "%LOG%"
if not exist "%BOARD%\QUILLORY.CFG" goto noboard
cd /d "%BOARD%"
rem The quillory.exe of the board's folder, else the one on the PATH.
set "PROGRAM=%BOARD%\quillory.exe"
if not exist "%PROGRAM%" for %%P in (quillory.exe) do set "PROGRAM=%%~$PATH:P"
if "%PROGRAM%" == "" goto noprogram
"%PROGRAM%" --quiet "%BOARD%\QUILLORY.CFG" >> "%LOG%" 2>&1
set STATUS=%ERRORLEVEL%
>> "%LOG%" echo exit status %STATUS%
exit /b %STATUS%
:noboard
>> "%LOG%" echo quillory-nightly: no QUILLORY.CFG in %BOARD%: set BOARD in %~f0 to the board's folder
>> "%LOG%" echo exit status 1
exit /b 1
:noprogram
>> "%LOG%" echo quillory-nightly: no quillory.exe in %BOARD% nor on the PATH
>> "%LOG%" echo exit status 1
exit /b 1
