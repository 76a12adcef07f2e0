#pragma once

namespace qb::windows {

// The action panel, "CAM ACTION" (template 131). Control ids are the template's; never renumbered.
constexpr int IDD_CAMACTION = 131;
constexpr int IDC_CAMERAURL = 1025;
constexpr int IDC_SAVEFOLDER = 1014;
constexpr int IDC_SAVESECONDS = 1015;
constexpr int IDC_FILENAME = 1016;
constexpr int IDC_SAVEAUTO = 1017;
constexpr int IDC_VIEWAFTERSAVING = 1018;
constexpr int IDC_FTPAUTO = 1019;
constexpr int IDC_FTPSERVER = 1020;
constexpr int IDC_FTPSECONDS = 1021;
constexpr int IDC_FTPLASTSAVED = 1022;
constexpr int IDC_SAVECURRENT = 1023;
constexpr int IDC_APPENDTIME = 1024;
constexpr int IDC_BROWSE = 1030;
constexpr int IDC_FTPUSER = 1031;
constexpr int IDC_FTPFOLDER = 1032;
constexpr int IDC_FTPPASSWORD = 1033;
constexpr int IDC_IMAGEADDITIONS = 1055;

} // namespace qb::windows
