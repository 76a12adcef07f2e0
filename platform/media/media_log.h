#pragma once
#include <QLoggingCategory>

// Failures of the camera streams, one line each ("quillbeam.media").
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
