// Start batch files from templates: the variables of the configuration
// and the brace groups that insert them or decide whether the rest of a
// line is written.
#pragma once
#include <optional>
#include <string>

// The interrupt vector as "%0X" (7A).
std::string format_vector();
// "DRIVERS\NAME VECTOR", or "" for an empty name.
std::string format_driver_command(const std::string& name);
// The init commands of an entry's graphics and projection drivers, or "".
std::string format_graphics_init_command(int entry);
std::string format_projection_init_command(int entry);
// The value of a variable, or none.
std::optional<std::string> get_batch_variable(int number);
// One template line (with its newline, if it has one) expanded; "" when
// the line is left out. A '%' in an inserted value is written "%%".
std::string expand_batch_template(const std::string& line);
// config_dir\NAME.BAT for a template NAME.DEF; "" when the template does
// not exist or config_dir is empty.
std::string make_batch_path(const std::string& template_path);
// The complete batch file of one template written as a companion of
// `batch` (its final path), left for the caller to put in place; false
// (and nothing left behind) on any failure.
bool write_batch_companion(const std::string& template_path, std::string& batch, std::string& companion);
// Writes the batch file of one template all or nothing; the previous batch
// file becomes the ".BAC" as the new one takes its place.
bool write_batch_file(const std::string& template_path);
