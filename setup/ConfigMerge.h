#pragma once

class TiXmlElement;

// Brings a user's settings up to a newer shipped file, as a package update
// treats a changed configuration file: every attribute the user's element
// holds keeps its value, and each element or attribute of the shipped file
// that the user's lacks is added, with the value the programs read while it
// is missing (ValueReadWhenMissing), else the shipped value. Elements match
// by name and by rank among the siblings of that name; the user's own
// elements stay. Returns how many elements and attributes were added.
int AddMissingSettings(TiXmlElement& user, const TiXmlElement& shipped);
