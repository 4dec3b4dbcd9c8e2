/*
 * Defines the translator's shared state; until something sets another message, failure_status
 * holds the general conversion failure with no extra.
 */
#include "settings.h"

TranslatorSettings translator_settings;
FailureStatus failure_status = {MSG_CONVERSION_FAILED, 0};
int16_t settings_changed = 0;
int16_t is_2d_form = 0;
