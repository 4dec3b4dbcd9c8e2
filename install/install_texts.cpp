/*
 * Looks up numbered texts in two catalogues, turning a null result into an empty string.
 */
#include "install/install_texts.h"

#include "textui/textui_catalogue.h"

const char* main_text(int number) {
  const char* text = main_texts.text(number);
  return text ? text : "";
}

const char* bootstrap_text(int number) {
  const char* text = bootstrap_texts.text(number);
  return text ? text : "";
}
