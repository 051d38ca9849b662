// Building blocks shared by the model classes: category lists, check order,
// piano files, sample banks by category, and the careful renaming of the
// folders and files of an unpacked backup archive.
#pragma once

#include "kestor/product/file_spec.h"
#include "kestor/filestream/type_tag.h"

#include <wx/string.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Kestor::Product {

class CCheck;
class CProductBase;
class SPartition;
class SPartitionPedal;
class SPartitionPiano;
class SPartitionSampLib;
class SPartitionSampLibV4;
struct SArchiveRename;
struct SBundleSpec;
struct SCaps;

// A file type known only by its four-character tag: extension = tag, no window.
CFileSpec TagSpec(const char* tag);

// Adds each id with its standard category name, in the order given.
void AddStandardCategories(SPartition& partition, std::initializer_list<int32_t> ids);

// Puts a copy of the check in front of the partition's checks.
void InsertCheckFirst(SPartition& partition, const CCheck& check);

// A new pedal partition whose old pedal sounds are checked first.
SPartitionPedal* MakeCheckedPedal();

// A new piano partition of version 6, or of version 5 when version5 is true.
SPartitionPiano* MakePiano(bool version5);

// A new sample partition of version 1 for an OS below minOs or a build below
// minBuild, otherwise of version 2.
SPartitionSampLib* MakeSampLibV1OrV2(const SCaps& caps, uint32_t minOs, uint32_t minBuild);

// A new version-4 sample partition of the models that keep samples by
// location: "vsmp" and "vsmp3" files are converted, no categories.
SPartitionSampLibV4* MakeLocationSampLib();

// Adds "Piano (Native)", the piano partition, "Pedal (Native)", a checked
// pedal partition, "Samp Lib (Native)" and the sample partition to the model,
// in that order; answers the sample partition.
SPartitionSampLib* AddSoundPartitions(CProductBase& model, SPartitionPiano* piano,
                                      SPartitionSampLib* sampLib);

// The partition set of the pianos that convert samples: the sound partitions
// above, then the program partition, whose bundles name slotsPerPartition
// slots of the piano and the sample partition each, "Live", "Settings" and
// "E2P FFS". Answers the sample partition.
SPartitionSampLib* AddPianoModelPartitions(CProductBase& model, SPartitionPiano* piano,
                                           SPartitionSampLib* sampLib, SPartition* program,
                                           const SBundleSpec& bundle, uint32_t slotsPerPartition,
                                           const char* liveTag, const char* settingsTag);

// The partitions of the Quor synthesizers: "Performance" (paged programs of
// the given file type) and "Program" of the program tag, each with bundles of
// its own (the extension followed by "bundle") and the standard categories
// given, then "Settings" of the settings tag.
void AddQuorPartitions(CProductBase& model, const CFileSpec& performance, const char* programTag,
                       const char* settingsTag, std::initializer_list<int32_t> categories);

// A piano file ("vklt") opened out of a container (stream kind 1 or 2).
bool IsContainerPiano(const Kestor::FileStream::CTag& tag, int streamKind);

// Sample libraries ("vsmp") sorted into banks by category: the bank of the
// file's category (26- or 24-row table); the location is kept when the file
// is in that bank already, otherwise none (-1).
void MapSampleBank(int32_t categoryKey, int32_t bank, int32_t location, uint32_t rowCount, int32_t& newBank,
                   int32_t& newLocation);

// folder + separator + relative name.
wxString ArchivePath(const wxString& folder, const wxString& relative);
// Whether the relative folder exists inside the archive folder.
bool ArchiveFolderExists(const wxString& folder, const wxString& relative);
// The path of something inside the archive folder relative to it, "/"
// between folders.
wxString ArchiveRelative(const wxString& folder, const wxString& path);

// Renames a file or folder, never over an existing one. False with a reason
// when the target exists or the rename fails; the source is then untouched.
// diskError (when given) tells the system's error number where the disk
// failed (the source is gone, the rename refused), 0 where the target
// exists: that is the names' meeting.
bool RenameWithoutReplacing(const wxString& source, const wxString& target, wxString& reason,
                            int* diskError = nullptr);

// Moves the folder oldName of the archive folder to newName (relative
// names), file by file, as a disk through FUSE may lose what a renamed
// folder holds: the folders are made anew, each file's move is added to
// renames, and the emptied folders go. False with a reason when oldName is
// no folder, something lies at newName already (never replaced or merged
// into), or a folder or file cannot be moved (what moved stays moved).
// diskError (when given) tells the system's error number where the disk
// failed (the archive's folder or a file of it gone, a folder that cannot
// be made, a move refused), 0 where the archive itself is at fault (it has
// no oldName, or its names meet).
bool MoveArchiveFolder(const wxString& folder, const wxString& oldName, const wxString& newName,
                       wxString& reason, std::vector<SArchiveRename>& renames, int* diskError = nullptr);

// Moves folder/oldName to folder/newName (MoveArchiveFolder). True when
// oldName does not exist or the move succeeded; false with a message (and
// diskError, when given, as MoveArchiveFolder's).
bool RenameArchiveFolder(const wxString& folder, const wxString& oldName, const wxString& newName,
                         wxString& message, std::vector<SArchiveRename>& renames, int* diskError = nullptr);

// "An error ocurred while converting backup archive: " + detail.
wxString ArchiveConversionError(const wxString& detail);

} // namespace Kestor::Product
