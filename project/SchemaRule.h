// What a member of a project's face.json must be when it is not: the rule a ProjectSchema
// failure carries in its number (the member's place is its value), worded by words/.
#pragma once

namespace qv::project {

enum class SchemaRule {
    Object,             // must be an object
    Present,            // is missing
    Known,              // is not a member it may have
    WholeNumber,        // must be a whole number from second to limit
    FormatNumber,       // must be a whole number, 1 or more
    String,             // must be a string
    StringOrNull,       // must be a string or null
    Bool,               // must be true or false
    Colour,             // must be a colour written RRGGBB
    StringList,         // must be a list of strings
    OneOf,              // must be one of detail ("none, cover, contain")
    Part,               // is not a part; detail: the parts
    TurnOrCrop,         // a framing must turn or crop the picture
    FontNamed,          // must name a font
    NameCount,          // must hold 7 or 8 names
    NotStyleBackground, // the background is not made from the face style
    FramingNeedsFit,    // a framing is not given when fit is none
    NullInFormat1,      // must be null in format 1
    StyleMissing,       // a part made from the face style, but the face has none
};

}  // namespace qv::project
