#pragma once
#include <QLoggingCategory>

// Failures of the settings store, one line each ("quillbeam.settings").
Q_DECLARE_LOGGING_CATEGORY(lcRegistry)
