#pragma once
#include <QLoggingCategory>

// What the capture service runs and why, its start, reloads and end
// ("quillbeam.service").
Q_DECLARE_LOGGING_CATEGORY(lcService)
