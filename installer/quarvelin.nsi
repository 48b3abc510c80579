; The per-user installer of Quarvelin. A template: CMake fills in the @names@
; (installer/CMakeLists.txt), and installer/BuildInstaller.cmake has makensis
; build it with STAGE (the folder of the files to ship), OUTFILE, CMAKE_PROGRAM and
; SIGN_SCRIPT (cmake/CodeSign.cmake) and, for another version than the configured one, VERSION.
;
; Per user on purpose: the web view keeps its data folder beside the executable,
; so the program must live in a folder its player can write. The user's own
; programs folder is one, needs no administrator, and keeps the game apart from
; other accounts.
;
; It also runs unattended: the game hands a verified update over to it as
;   QuarvelinSetup-<version>.exe /S /UPDATE=<the game's process id> [/RELAUNCH] /D=<install folder>
; /UPDATE waits (up to a minute) for that process to end before the game is
; looked for; /RELAUNCH starts the installed game after a successful install.
;
; Exit codes: 0 done, 1 cancelled by the player, 2 stopped by an error,
; 3 the game was running and was not closed (in silent mode: at once),
; 4 a newer version is installed (silent mode; the wizard asks instead),
; 5 another installation or uninstallation kept running (after waiting for it).

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestSupportedOS all
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WordFunc.nsh"

!ifndef VERSION
  !define VERSION "@QUARVELIN_VERSION@"
!endif
!ifndef STAGE
  !error "STAGE (the folder of the files to install) is not defined"
!endif
!ifndef OUTFILE
  !error "OUTFILE is not defined"
!endif

!define PRODUCT "@QUARVELIN_PRODUCT_NAME@"
!define COMPANY "@QUARVELIN_COMPANY_NAME@"
!define SHELL_EXE "Quarvelin.exe"
!define DOCTOR_EXE "quarvelin-doctor.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\@QUARVELIN_PRODUCT_NAME@"
; The shell's main window class (config/app_constants.h): how a running game is found.
!define SHELL_WINDOW_CLASS "@QUARVELIN_MAIN_WINDOW_CLASS@"
; The web view's own data folder: with no user-data folder given it is made
; beside the executable, named after it.
!define WEBVIEW_DATA_FOLDER "@QUARVELIN_WEBVIEW_DATA_FOLDER@"
!define EXIT_CANCELLED 1
!define EXIT_ERROR 2
!define EXIT_GAME_RUNNING 3
!define EXIT_NEWER_INSTALLED 4
!define EXIT_SETUP_RUNNING 5
; Held by whichever installer or uninstaller is at work; the game also looks
; at it to tell an install in progress from one that was cut short.
!define SETUP_MUTEX "Local\@QUARVELIN_COMPANY_NAME@.@QUARVELIN_PRODUCT_NAME@.Setup"
; How long a silent run waits for another one before giving up, and how long
; a wizard waits between asking the player.
!define SETUP_WAIT_MS 120000
!define SETUP_WIZARD_WAIT_MS 3000
; How long /UPDATE waits for the game that handed over to end.
!define HANDOFF_WAIT_MS 60000
; Present while files are being replaced: a game that starts and finds it
; (with no installer at work) knows the install was cut short.
!define INCOMPLETE_MARKER "@QUARVELIN_PRODUCT_NAME@.install-incomplete"
; MoveFileExW: MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH.
!define MOVE_REPLACE_WRITE_THROUGH 9
; Tries of a refused move, and looks at a locked game with no window, 100 ms apart.
; A move may be refused for a while after the file was last used: a program
; that has just ended (the doctor the installer before this one ran) or a
; virus scanner reading a file just written holds it. Half a minute covers a
; loaded machine; a move refused for longer is a real failure.
!define REPLACE_ATTEMPTS 300
!define LOCKED_FILE_ATTEMPTS 30

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${COMPANY}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=0 "LegalCopyright" "@QUARVELIN_COPYRIGHT@"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

!ifdef SIGN_SCRIPT
  ; The uninstaller is written into the installer: sign it on the way in.
  !uninstfinalize '"${CMAKE_PROGRAM}" -DLABEL=${UNINSTALLER} -P "${SIGN_SCRIPT}" "%1"' = 0
!endif

Var FinishText
Var SetupMutex
Var Relaunch

!define MUI_ICON "@QUARVELIN_INSTALLER_ICON@"
!define MUI_UNICON "@QUARVELIN_INSTALLER_ICON@"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_TEXT "$FinishText"
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_RUN "$INSTDIR\${SHELL_EXE}"
!define MUI_FINISHPAGE_NOREBOOTSUPPORT

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the fallback; otherwise the system's UI language picks.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Polish"

LangString DesktopShortcutName ${LANG_ENGLISH} "Desktop shortcut"
LangString DesktopShortcutName ${LANG_POLISH} "Skrót na pulpicie"
LangString GameRunning ${LANG_ENGLISH} "${PRODUCT} is running. Close the game, then choose Retry to go on, or Cancel to stop without changing anything."
LangString GameRunning ${LANG_POLISH} "${PRODUCT} jest uruchomiony. Zamknij grę, a potem wybierz „Ponów próbę”, aby kontynuować, albo „Anuluj”, aby przerwać bez żadnych zmian."
LangString SetupRunning ${LANG_ENGLISH} "Another installation of ${PRODUCT} is running. Wait until it has finished, then choose Retry, or Cancel to stop without changing anything."
LangString SetupRunning ${LANG_POLISH} "Trwa inna instalacja gry ${PRODUCT}. Poczekaj, aż się zakończy, a potem wybierz „Ponów próbę”, albo „Anuluj”, aby przerwać bez żadnych zmian."
LangString NewerInstalled ${LANG_ENGLISH} "A newer version of ${PRODUCT} ($R0) is installed. Replace it with the older version ${VERSION} anyway?"
LangString NewerInstalled ${LANG_POLISH} "Zainstalowana jest nowsza wersja gry ${PRODUCT} ($R0). Czy mimo to zastąpić ją starszą wersją ${VERSION}?"
LangString ReplaceFailed ${LANG_ENGLISH} "${PRODUCT} could not replace $R0 in $INSTDIR. Run this installer again to finish the installation."
LangString ReplaceFailed ${LANG_POLISH} "Nie udało się zastąpić pliku $R0 w folderze $INSTDIR. Uruchom ten instalator ponownie, aby dokończyć instalację."
LangString RuntimeFound ${LANG_ENGLISH} "${PRODUCT} is installed and ready to play."
LangString RuntimeFound ${LANG_POLISH} "${PRODUCT} jest zainstalowany i gotowy do gry."
LangString RuntimeMissing ${LANG_ENGLISH} "${PRODUCT} is installed, but it cannot start yet: it needs the Microsoft Edge WebView2 Runtime, a free part of Windows that this computer does not have.$\r$\n$\r$\nDownload it from Microsoft at @QUARVELIN_RUNTIME_DOWNLOAD_URL@ , run the file you get, then start ${PRODUCT}."
LangString RuntimeMissing ${LANG_POLISH} "${PRODUCT} jest zainstalowany, ale nie może jeszcze działać: potrzebuje środowiska Microsoft Edge WebView2 Runtime, bezpłatnego składnika systemu Windows, którego brakuje na tym komputerze.$\r$\n$\r$\nPobierz je od firmy Microsoft ze strony @QUARVELIN_RUNTIME_DOWNLOAD_URL@ , uruchom pobrany plik, a potem uruchom ${PRODUCT}."

; Asks the player to close a running game; in silent mode, or when the player
; gives up, stops with EXIT_GAME_RUNNING before a single file is touched. A
; game is running when its window exists or its executable cannot be opened
; for writing (Windows locks a running program's file). A locked file with no
; window is looked at again for a few seconds: a program that has just ended
; (an installer or doctor a moment ago) may hold it a little longer.
!macro GAME_NOT_RUNNING_CHECK un
  Function ${un}EnsureGameNotRunning
    Push $0
    Push $1
    retry:
      StrCpy $1 0
      again:
      FindWindow $0 "${SHELL_WINDOW_CLASS}"
      ${If} $0 == 0
      ${AndIf} ${FileExists} "$INSTDIR\${SHELL_EXE}"
        ClearErrors
        FileOpen $0 "$INSTDIR\${SHELL_EXE}" a
        ${If} ${Errors}
          StrCpy $0 1
          IntOp $1 $1 + 1
          ${If} $1 < ${LOCKED_FILE_ATTEMPTS}
            Sleep 100
            Goto again
          ${EndIf}
        ${Else}
          FileClose $0
          StrCpy $0 0
        ${EndIf}
      ${EndIf}
      ${If} $0 != 0
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(GameRunning)" /SD IDCANCEL IDRETRY retry
        SetErrorLevel ${EXIT_GAME_RUNNING}
        Quit
      ${EndIf}
    Pop $1
    Pop $0
  FunctionEnd
!macroend
!insertmacro GAME_NOT_RUNNING_CHECK ""
!insertmacro GAME_NOT_RUNNING_CHECK "un."

; One installer or uninstaller at a time: a second one started meanwhile waits
; for the first instead of finding the files it is writing in use and taking
; them for a running game. Silent: waits SETUP_WAIT_MS, then stops with
; EXIT_SETUP_RUNNING; the wizard asks the player to retry or cancel. The
; handle stays open until the process ends, which releases the mutex.
!macro SETUP_MUTEX_TAKE un
  Function ${un}TakeSetupMutex
    Push $0
    System::Call 'kernel32::CreateMutexW(p 0, i 0, w "${SETUP_MUTEX}") p .s'
    Pop $SetupMutex
    ${If} $SetupMutex P<> 0
      ${If} ${Silent}
        System::Call 'kernel32::WaitForSingleObject(p $SetupMutex, i ${SETUP_WAIT_MS}) i .r0'
      ${Else}
        wait:
          System::Call 'kernel32::WaitForSingleObject(p $SetupMutex, i ${SETUP_WIZARD_WAIT_MS}) i .r0'
          ${If} $0 = 258
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(SetupRunning)" IDRETRY wait
          ${EndIf}
      ${EndIf}
      ; WAIT_TIMEOUT. An owner that died without letting go (WAIT_ABANDONED)
      ; hands the mutex over: its half-done work is what this run repairs.
      ${If} $0 = 258
        SetErrorLevel ${EXIT_SETUP_RUNNING}
        Quit
      ${EndIf}
    ${EndIf}
    Pop $0
  FunctionEnd
!macroend
!insertmacro SETUP_MUTEX_TAKE ""
!insertmacro SETUP_MUTEX_TAKE "un."

; The version installed in $INSTDIR, "a.b.c.d", in $R0 ("" when none): the
; newer of the game's own version information and the uninstall entry's. An
; install cut short can leave the entry behind the files, or the reverse.
Function InstalledVersion
  Push $R1
  Push $R2
  Push $R3
  StrCpy $R0 ""
  ClearErrors
  GetDLLVersion "$INSTDIR\${SHELL_EXE}" $R1 $R2
  ${IfNot} ${Errors}
    IntOp $R3 $R1 >> 16
    IntOp $R3 $R3 & 0xFFFF
    IntOp $R1 $R1 & 0xFFFF
    StrCpy $R0 "$R3.$R1"
    IntOp $R3 $R2 >> 16
    IntOp $R3 $R3 & 0xFFFF
    IntOp $R2 $R2 & 0xFFFF
    StrCpy $R0 "$R0.$R3.$R2"
  ${EndIf}
  ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $R2 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $R1 == $INSTDIR
  ${AndIf} $R2 != ""
    ${If} $R0 == ""
      StrCpy $R0 $R2
    ${Else}
      ${VersionCompare} $R2 $R0 $R3
      ${If} $R3 == 1
        StrCpy $R0 $R2
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $R3
  Pop $R2
  Pop $R1
FunctionEnd

; An older installer over a newer game: silent, it touches nothing and stops
; with EXIT_NEWER_INSTALLED (an unattended downgrade is never what was meant);
; the wizard asks. The same version again is a repair and goes ahead.
Function RefuseSilentDowngrade
  Push $R0
  Push $R1
  Call InstalledVersion
  ${If} $R0 != ""
    ${VersionCompare} $R0 "${VERSION}" $R1
    ${If} $R1 == 1
      ${If} ${Silent}
        SetErrorLevel ${EXIT_NEWER_INSTALLED}
        Quit
      ${EndIf}
      MessageBox MB_YESNO|MB_ICONQUESTION "$(NewerInstalled)" IDYES downgrade
      SetErrorLevel ${EXIT_CANCELLED}
      Quit
      downgrade:
    ${EndIf}
  ${EndIf}
  Pop $R1
  Pop $R0
FunctionEnd

; /UPDATE=<process id>: the game that handed this update over is closing;
; wait for it to be gone, so that its own last moments are not taken for a
; game the player is running.
Function WaitForHandingOverGame
  Push $0
  Push $1
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/UPDATE=" $1
  ${IfNot} ${Errors}
    IntOp $1 $1 + 0
    ${If} $1 > 0
      ; SYNCHRONIZE
      System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r0'
      ${If} $0 P<> 0
        System::Call 'kernel32::WaitForSingleObject(p r0, i ${HANDOFF_WAIT_MS}) i'
        System::Call 'kernel32::CloseHandle(p r0)'
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; Moves a written <name>.new over <name> in one step, through to the disk: at
; any moment the file is wholly the old one or wholly the new one. A program
; that has just ended (a doctor an installer killed midway had started, say)
; may hold its file a moment longer, so a refused move is retried for up to
; half a minute. A failure stops the install with the marker still there; running
; the installer again finishes it.
!macro REPLACE_FILE name
  StrCpy $R0 "${name}"
  Call ReplaceFile
!macroend

Function ReplaceFile
  Push $0
  Push $1
  ${For} $1 1 ${REPLACE_ATTEMPTS}
    System::Call 'kernel32::MoveFileExW(w "$INSTDIR\$R0.new", w "$INSTDIR\$R0", i ${MOVE_REPLACE_WRITE_THROUGH}) i .r0'
    ${If} $0 <> 0
      ${Break}
    ${EndIf}
    Sleep 100
  ${Next}
  ${If} $0 = 0
    Call ReplaceFailed
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

Function ReplaceFailed
  MessageBox MB_OK|MB_ICONSTOP "$(ReplaceFailed)" /SD IDOK
  SetErrorLevel ${EXIT_ERROR}
  Quit
FunctionEnd

Section "-${PRODUCT}" SectionProgram
  SetShellVarContext current
  Call EnsureGameNotRunning
  SetOutPath "$INSTDIR"
  ; What a run that was killed midway left half-written.
@QUARVELIN_INSTALLER_STALE_COMMANDS@
  Delete "$INSTDIR\${UNINSTALLER}.new"

  ; The same files over an older version: an upgrade in place. Nothing that
  ; runs is written in place: every file goes to <name>.new first, and only
  ; when all are there are they moved over the old ones, the game last, so an
  ; install killed at any moment leaves whole files and a game that starts.
  ClearErrors
  FileOpen $0 "$INSTDIR\${INCOMPLETE_MARKER}" w
  ${If} ${Errors}
    StrCpy $R0 "${INCOMPLETE_MARKER}"
    Call ReplaceFailed
  ${EndIf}
  FileWrite $0 "${VERSION}"
  System::Call 'kernel32::FlushFileBuffers(p r0)'
  FileClose $0
@QUARVELIN_INSTALLER_FILE_COMMANDS@
  WriteUninstaller "$INSTDIR\${UNINSTALLER}.new"
@QUARVELIN_INSTALLER_REPLACE_COMMANDS@
  !insertmacro REPLACE_FILE "${UNINSTALLER}"
  !insertmacro REPLACE_FILE "${SHELL_EXE}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${SHELL_EXE}" "" "$INSTDIR\${SHELL_EXE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\${SHELL_EXE}$\",0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; _?= runs the uninstaller where it is: without it, the uninstaller starts a
  ; copy of itself elsewhere and returns before the copy has done anything, so
  ; its exit code would say nothing. _?= must come last and stay unquoted.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" _?=$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S _?=$INSTDIR"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
  ; Everything is in place: the install is whole again.
  Delete "$INSTDIR\${INCOMPLETE_MARKER}"

  ; Whether the game can start here: the doctor resolves the web view runtime
  ; exactly as the shell does, and says so in its exit code.
  nsExec::Exec '"$INSTDIR\${DOCTOR_EXE}" runtime'
  Pop $0
  ${If} $0 == 0
    StrCpy $FinishText "$(RuntimeFound)"
  ${Else}
    StrCpy $FinishText "$(RuntimeMissing)"
  ${EndIf}
  DetailPrint "$FinishText"
SectionEnd

Section /o "$(DesktopShortcutName)" SectionDesktopShortcut
  SetShellVarContext current
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${SHELL_EXE}" "" "$INSTDIR\${SHELL_EXE}" 0
SectionEnd

Function .onInit
  ; /DESKTOPSHORTCUT asks for the desktop shortcut in silent mode too.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DESKTOPSHORTCUT" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SectionDesktopShortcut} ${SF_SELECTED}
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/RELAUNCH" $1
  ${IfNot} ${Errors}
    StrCpy $Relaunch 1
  ${EndIf}
  Call WaitForHandingOverGame
  ; What is installed is read only once no other installer is changing it.
  Call TakeSetupMutex
  Call RefuseSilentDowngrade
FunctionEnd

Function .onInstSuccess
  ${If} $Relaunch == 1
    SetOutPath "$INSTDIR"
    Exec '"$INSTDIR\${SHELL_EXE}"'
  ${EndIf}
FunctionEnd

Function un.onInit
  Call un.TakeSetupMutex
  ; The second half of an uninstall run in place (see un.RemoveUninstaller):
  ; holding the mutex means the first half has ended.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEUNINSTALLER" $1
  ${IfNot} ${Errors}
    Call un.RemoveLeftUninstaller
    SetErrorLevel 0
    Quit
  ${EndIf}
FunctionEnd

; The uninstall entry runs this program in place (_?=), so that its exit code
; is the uninstall's result; but a running program's file can be neither
; deleted nor moved. A copy of it, started from the temporary folder, removes
; it once this process has ended (it waits for the setup mutex, which this
; process holds to the end).
Function un.RemoveUninstaller
  Delete "$INSTDIR\${UNINSTALLER}"
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    GetTempFileName $0
    Delete $0
    CreateDirectory $0
    CopyFiles /SILENT "$EXEPATH" "$0\${UNINSTALLER}"
    Exec '"$0\${UNINSTALLER}" /S /REMOVEUNINSTALLER _?=$INSTDIR'
  ${EndIf}
FunctionEnd

; Unless an install came back meanwhile, removes the uninstaller left in
; place and then the folder, if nothing else is in it. A process that has
; just ended may hold its file for a moment longer: try for a few seconds.
Function un.RemoveLeftUninstaller
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 != ""
  ${OrIf} ${FileExists} "$INSTDIR\${SHELL_EXE}"
    Return
  ${EndIf}
  ${For} $1 1 50
    Delete "$INSTDIR\${UNINSTALLER}"
    ${IfNot} ${FileExists} "$INSTDIR\${UNINSTALLER}"
      ${Break}
    ${EndIf}
    Sleep 100
  ${Next}
  RMDir "$INSTDIR"
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.EnsureGameNotRunning
@QUARVELIN_UNINSTALLER_DELETE_COMMANDS@
  Delete "$INSTDIR\${UNINSTALLER}.new"
  Delete "$INSTDIR\${INCOMPLETE_MARKER}"
  RMDir /r "$INSTDIR\${WEBVIEW_DATA_FOLDER}"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Call un.RemoveUninstaller
  ; Not /r: a file the player put here keeps the folder.
  RMDir "$INSTDIR"
SectionEnd
