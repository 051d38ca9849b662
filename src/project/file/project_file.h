// Reading and writing whole project files ("vsmpproj"): the outer block with
// the header, the document, media, zone and instrument blocks, in the one
// fixed order of the file-format version written (54). Every readable version
// (12 to 54 except the beta versions 38 to 48) is read with its conversions.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "project/file/project_file_error.h"

namespace Project {

class CProject;
class ProjectFileContext;

// The largest zone id, stroke global id or media id a file may carry; a
// larger one fails the read with kOutOfRange, so the id counters recounted
// from a file always leave room for new ids. Projects hand ids out one by one
// (zones from 129, strokes and media files from 1), so real files stay far
// below it.
inline constexpr int32_t kMaxStoredId = 1 << 30;

// The longest embedded program a file carries: the reader takes a program of
// 1 to this many bytes and reads a longer one as empty, so a longer one is
// refused when saving (kInvalidParameter).
inline constexpr uint64_t kMaxStoredProgramBytes = 1023;

// Writes the whole outer block into a context opened for writing. Changes
// nothing in the project.
ProjectFileError SaveProject(ProjectFileContext& context, const CProject& project);

// Reads the whole outer block into a freshly constructed project and sets the
// context's version. On success the zones are sorted, the id counters
// recounted and every modification mark cleared; on failure the project is
// left partly filled and must be discarded.
ProjectFileError LoadProject(ProjectFileContext& context, CProject& project);

// Saves the project at the path: a text value or a program that cannot be
// stored is refused (kInvalidParameter) before anything is written; the file
// is written beside the target and renamed over it only when complete. On
// success the project's modification marks are cleared; on failure the old
// file and the marks stay as they were.
// writeError, when given, gets the system's error number of a write that
// failed (0 when the save failed otherwise or none said why).
ProjectFileError SaveProjectFile(CProject& project, const wxString& path, int* writeError = nullptr);

// Reads the project file at the path into a new project with that path. On
// failure the result is null and error holds the code: no partly read
// project ever reaches the caller.
std::unique_ptr<CProject> LoadProjectFile(const wxString& path, ProjectFileError& error);

// The "m_fileFormatVersion" of the file's header, or -1 with the code of the
// failure when the header cannot be read.
ProjectFileError ReadProjectFileVersion(const wxString& path, int32_t& version);

// True when a text value of the project (a media path, the instrument's name
// or a category text) holds a line break or a NUL, which the file cannot carry.
bool HoldsUnstorableText(const CProject& project);

} // namespace Project
