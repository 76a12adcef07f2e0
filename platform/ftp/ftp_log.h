#pragma once
#include <QLoggingCategory>

// Failures of the FTP client, one line each ("quillbeam.ftp").
Q_DECLARE_LOGGING_CATEGORY(lcFtp)
