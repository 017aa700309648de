// Where a library member's files lie and how its table is loaded from them:
// what the library (library.cpp), its views (views.cpp) and the data-set
// options (data_set_options.cpp) share.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace mh {

class DataService;
struct DataSet;
struct Table;

struct MemberFiles {
    std::string csv, sidecar, view;
};

// LIB.MEMBER, as messages name a data set.
std::string display(const std::string& library, const std::string& member);
// The files of `member` in `folder`; false with the ERROR line when there
// are none or both a CSV file and a view. `shown` names the data set.
bool locate_in_folder(const std::string& folder, const std::string& shown, const std::string& member,
                      MemberFiles& files, std::string& error);
bool check_member_name(const std::string& member, std::string& error);
// The folder and files of LIBRARY.MEMBER ("" is WORK).
bool locate_member(DataService& svc, const std::string& library, const std::string& member, std::string& folder,
                   MemberFiles& files, std::string& error);

// `read` receives every file the table is read from: members, sidecars, views.
std::shared_ptr<const Table> load_table(DataService& svc, const std::string& library, const std::string& folder,
                                        const MemberFiles& files, int depth, std::vector<std::string>& read,
                                        std::string& error);
// The rows of the view file `path`, read from the member it names.
std::shared_ptr<const Table> load_view(DataService& svc, const std::string& library, const std::string& folder,
                                       const std::string& path, int depth, std::vector<std::string>& read,
                                       std::string& error);

// Data-set options: where=(CONDITION) and obs=N, in any order.
bool apply_options(DataSet& ds, const std::string& options, std::string& error);

}  // namespace mh
