#pragma once
#include <QLoggingCategory>

// Failures of the application shell, one line each ("quillbeam.app").
Q_DECLARE_LOGGING_CATEGORY(lcApp)
