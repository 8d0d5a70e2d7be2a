// Controller configurator: the configuration pages from controller type to
// start-up password, the page texts, the configuration checks, the reader of
// the module and controller-type catalogues, and the configuration data
// block.
#pragma once
