// The benchmark's R12 drawings, made to a size.
#pragma once
#include <string>

enum class DrawingKind {
  TINY,   // many tiny entities on ten layers: lines, arcs, circles, short texts, 3-vertex polylines
  MIXED,  // as drawings usually are: long polylines, texts, blocks with inserts, many layers
};

// Writes a drawing of about `megabytes` MB; returns its size in bytes.
long generate_drawing(const std::string& path, DrawingKind kind, double megabytes);
const char* drawing_kind_name(DrawingKind kind);
