// chunk_output: the chunk's records through the command's choice, to its format.
#include "answers/chunk_output.h"

#include "answers/listing.h"

namespace answers {

void ChunkOutput::record(const Record& r)
{
    saw_record_ = true;
    if (chosen_(r)) format(r);
}

void ChunkOutput::clear()
{
    notes_.clear();
    saw_record_ = false;
    clear_text();
}

void ListChunk::format(const Record& r) { append_list_line(text_, r); }

void ColumnsChunk::record(const Record& r)
{
    if (chosen_(r)) columns.columns_of(r);
}

}  // namespace answers
