// The progress object of one export: the options the lower layers read and the cancel flag.
#pragma once

namespace fenqar {

class n_fenqar_progress {
public:
    bool ib_cancel = false;
    bool ib_writepictures = true;
    bool ib_writebkcolor = true;
    bool ib_freezetitles = true;
    bool ib_processsparse = true;
    int ii_result = 0;
};

} // namespace fenqar
