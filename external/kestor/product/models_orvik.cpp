/*
 * Describes two organs that differ only in names, OS recommendation, file tags and how they treat
 * pipe files. Each constructor sets its limits and backup type, then has one shared function add
 * the five partitions, with a flag that is true for the Orvik2. A change to that function
 * therefore affects both models.
 */
#include "kestor/product/models_orvik.h"

#include "kestor/product/model_helpers.h"
#include "kestor/product/partitions.h"

using Kestor::FileStream::CTag;

namespace Kestor::Product {

namespace {

// The tags that tell the two organs' files apart; the pipe tag "vpip" is common to both. The
// constructors fill the struct by position, so strings in the wrong order would still compile.
struct SOrvikTags {
    const char* program;
    const char* live;
    const char* system;
};

// The five partitions both organs share; the first model admits any file into
// its native pipe partition and backs up its pipe sounds.
void AddOrvikPartitions(CProductBase& model, const SOrvikTags& tags, bool orvik2)
{
    auto* native = new SPartition(PT_NATIVE, L"Pipe (Native)", L"file");
    native->m_acceptsAnyFile = orvik2;
    native->m_hasCategories = false;
    model.AddPartition(native);

    auto* pipe = new SPartitionROMFlash(PT_PIPE, L"Pipe", L"file", TagSpec("vpip"));
    pipe->m_inBackup = orvik2;
    pipe->m_hasCategories = false;
    model.AddPartition(pipe);

    auto* program = new SPartitionProgram(TagSpec(tags.program));
    AddStandardCategories(*program, {18, 20, 19, 26, 17});
    program->m_noCategories = true;
    model.AddPartition(program);

    auto* live = new SPartitionLive(TagSpec(tags.live));
    // Live programs stay out of the backup on both organs, whatever the flag says.
    live->m_inBackup = false;
    model.AddPartition(live);

    model.AddPartition(new SPartitionSettings(L"System", TagSpec(tags.system)));
}

} // namespace

COrvik2::COrvik2(const SCaps& caps) : CProductBase(L"Vesk Orvik2", caps)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 132;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vob";
    m_backupDescription = L"Vesk Orvik2 Backup";
    AddOrvikPartitions(*this, {"vopg", "voli", "vosy"}, true);
}

COrvik2D::COrvik2D(const SCaps& caps) : CProductBase(L"Vesk Orvik2D", caps)
{
    m_minOsVersion = 100;
    m_recommendedOsVersion = 112;
    m_maxOsVersion = OS_VERSION_NONE;
    m_backupExtension = L"vo2b";
    m_backupDescription = L"Vesk Orvik2D Backup";
    AddOrvikPartitions(*this, {"vo2p", "vo2l", "vo2s"}, false);
}

} // namespace Kestor::Product
