#pragma once
// The settings of data sets built for learning: each reads its value into the set's layout
// and returns an empty text, or the Czech message that refuses it (naming the setting as the
// caller knows it).
#include <set>
#include <string>

#include "learning.h"
#include "set_options.h"

namespace vibsim {

// "speed=20:40,severity.bpfo=0.1:1,slip=0.5:2,resonance=2000:6000,snr=0:20,load-zone=0.3:0.7"
std::string parse_vary(const std::string& value, std::vector<Variation>& out, const Naming& n);
// "bpfo[,onset=0.5][,rate=5][,interval=600]"
std::string parse_degradation(const std::string& value, Degradation& out, const Naming& n);
// "train=0.7,val=0.15,test=0.15"
std::string parse_split(const std::string& value, SplitPlan& out, const Naming& n);
// "machine", "condition" or "run"
std::string parse_group_by(const std::string& value, GroupBy& out, const Naming& n);

// The layout of a set built for learning (o.design, from the settings `given` by key), checked
// against the machine it is made of: the catalogue machines' bearings, a condition's speeds,
// the split's grouping. For a whole set (the generator's), each part of a split
// must get a group (a seed is drawn when none is given, for the parts of a few groups depend
// on it); a piece of a set (Python's) does not know the whole and is not asked.
std::string design_options(SetOptions& o, const std::set<std::string>& given, GroupBy group_by,
                           bool whole_set, const Naming& n);

// The name of a variation as vary writes it ("severity.bpfo").
std::string variation_name(const Variation& v);

}  // namespace vibsim
