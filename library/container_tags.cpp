/*
 * Copies tag facts that are already parsed into the caller's record and sums up the outcome in one
 * report, returning before it touches the record when there is neither tag nor picture.
 */
#include "library/container_tags.h"

#include <algorithm>
#include <string>

namespace lumo {

namespace {

void setField(std::u16string& field, const std::u16string& value) {
  if (value.empty()) return;
  // With a limit of 254, a 300-unit value whose unit 253 is a high surrogate keeps 253 units.
  size_t n = std::min(value.size(), kTagTextUnits);
  // A pair cut by the limit is left out whole.
  if (n < value.size() && value[n - 1] >= 0xD800 && value[n - 1] <= 0xDBFF) --n;
  field.assign(value, 0, n);
}

}  // namespace

TagReport containerTags(const platform::ContainerFacts& facts, platform::ContainerFormat format,
                        TrackTags& tags, PictureSink* picture) {
  TagReport report;
  // A picture alone counts as a tag, so such a file gets no NoTag fault.
  report.found = facts.hasTag || facts.hasPicture;
  if (!report.found) {
    report.fault = TagFault::NoTag;
    report.faultText = std::string(platform::containerFormatName(format)) + " file without a tag";
    return report;
  }
  setField(tags.title, facts.title);
  setField(tags.artist, facts.artist);
  setField(tags.album, facts.album);
  if (facts.trackNumber != 0) tags.trackNumber = facts.trackNumber;
  // A failed put leaves `found` true and the text fields filled; only the fault tells of it.
  if (picture && facts.hasPicture &&
      !picture->put(facts.picture.data(), facts.picture.size())) {
    report.fault = TagFault::PictureNotCreated;
    report.faultText = std::string(platform::containerFormatName(format)) + " picture not written";
  }
  return report;
}

}  // namespace lumo
