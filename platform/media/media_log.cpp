/*
 * Defines the logging category that receives the camera player's login messages.
 */
#include "platform/media/media_log.h"

Q_LOGGING_CATEGORY(lcMedia, "quillbeam.media")
